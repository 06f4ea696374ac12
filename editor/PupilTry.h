#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <memory>

class ScratchFolder;

// Runs the real program on a temporary copy of the test in a temporary folder, so that the
// teacher's own folder and results log are never touched; when it ends, reads the results log
// that the try wrote.
class PupilTry : public QObject {
    Q_OBJECT
public:
    explicit PupilTry(QObject* parent = nullptr);
    ~PupilTry() override;

    // Starts the program on `questionFile`; false with `error()` set when it cannot start.
    bool start(const QByteArray& questionFile, const QString& pictures);
    bool running() const;
    QProcess* process() const { return process_.get(); }
    const QString& error() const { return error_; }
    // The results log of the try, line by line, once it has ended.
    const QStringList& logLines() const { return logLines_; }
    // The grade line, "Оценка: 5", or empty when the try ended before the results.
    QString grade() const;
    // The folder the try runs in.
    QString folder() const;

    // Where the program is: beside this one, else on the search path.
    static QString programPath();
    // The program the try starts in place of `programPath()`; empty for the real one. Tests
    // give a program that plays the pupil.
    void setProgram(const QString& path) { program_ = path; }

signals:
    void finished();

private:
    std::unique_ptr<ScratchFolder> folder_;
    std::unique_ptr<QProcess> process_;
    QString program_;
    QString error_;
    QStringList logLines_;
};
