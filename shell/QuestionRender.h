#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <memory>

// The pupil's window at one question, as the program draws it.
struct QuestionPicture {
    QImage image;        // empty when the question could not be reached
    QString error;       // a failure the program reported on the way
    int shownNumber = 0; // the question number the window shows
};

// Takes the test in a working folder from the start to one question and takes the picture of the
// window there: the main window is made off screen with its timers stopped, a pupil signs in,
// starts, and presses the forward button with no answer given until the question is on screen.
// Failures the program would show in its error box are taken into the picture instead. The way
// to a question far into a big test takes many presses: it runs a slice at a time, so that a
// caller can go on taking keys between the slices.
class QuestionRender {
public:
    // `folder` holds the test's fixed files; `question` counts from 0.
    QuestionRender(const QString& folder, int question);
    ~QuestionRender();
    QuestionRender(const QuestionRender&) = delete;
    QuestionRender& operator=(const QuestionRender&) = delete;

    // Presses on towards the question until it is on screen or `until` has passed; true once
    // the picture is taken. Making the window, the sign-in and the start are a slice each.
    bool advance(const QDeadlineTimer& until);
    bool done() const;
    const QuestionPicture& picture() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The whole way at once.
QuestionPicture renderQuestion(const QString& folder, int question);
