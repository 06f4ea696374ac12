#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A question as the pupil meets it, drawn by the program's own window: the engine runs the test
// from the start on a temporary copy of the question file, pressing the forward button with no
// answer given until the question is on screen, and the window is painted off screen at its
// real size.
struct PreviewShot {
    QImage image;        // empty when the question could not be reached
    QString error;       // a failure the program reported on the way, or why there is no image
    int shownNumber = 0; // the question number the window shows
};

// `question` counts from 0. `pictures` is the folder holding the program's two pictures.
PreviewShot renderQuestion(const QByteArray& questionFile, int question, const QString& pictures);

// The folder with the program's pictures: beside the test, else the installed sample, else the
// source tree's assets.
QString picturesFolder(const QString& testPath);
