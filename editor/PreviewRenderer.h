#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <memory>

// A question as the pupil meets it, drawn by the program's own window: the engine runs the test
// from the start on a temporary copy of the question file, pressing the forward button with no
// answer given until the question is on screen, and the window is painted off screen at its
// real size.
struct PreviewShot {
    QImage image;        // empty when the question could not be reached
    QString error;       // a failure the program reported on the way, or why there is no image
    int shownNumber = 0; // the question number the window shows
};

// The same, a slice at a time: the way to a question far into a big test takes many presses,
// and the editor goes on taking the teacher's keys between the slices.
class PreviewRun {
public:
    // `question` counts from 0. `pictures` is the folder holding the program's two pictures.
    PreviewRun(const QByteArray& questionFile, int question, const QString& pictures);
    ~PreviewRun();
    PreviewRun(const PreviewRun&) = delete;
    PreviewRun& operator=(const PreviewRun&) = delete;

    // Presses on towards the question until it is on screen or `until` has passed; true once
    // the picture is taken.
    bool advance(const QDeadlineTimer& until);
    bool done() const;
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
