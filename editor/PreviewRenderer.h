#pragma once

#include "QuestionRender.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <memory>

// A question as the pupil meets it, drawn by the program's own window on a temporary copy of
// the test: `error` is also why there is no image, when the copy could not be made.
using PreviewShot = QuestionPicture;

// The same, a slice at a time: the way to a question far into a big test takes many presses,
// and the editor goes on taking the teacher's keys between the slices.
class PreviewRun {
public:
    // `question` counts from 0. `pictures` is the folder holding the program's two pictures.
    PreviewRun(const QByteArray& questionFile, int question, const QString& pictures);
    ~PreviewRun();

    // Presses on towards the question until it is on screen or `until` has passed; true once
    // the picture is taken.
    bool advance(const QDeadlineTimer& until);
    const PreviewShot& shot() const;
    int question() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The whole run at once.
PreviewShot renderQuestion(const QByteArray& questionFile, int question, const QString& pictures);

// The folder with the program's pictures: beside the test, else the installed sample, else the
// source tree's assets.
QString picturesFolder(const QString& testPath);
