#pragma once

// Running the converter as the teacher does, on files in a temporary folder. A test that
// includes this defines CONVERT_PATH, the converter's path.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// How a run of the converter ended: its exit code (-1 when it did not finish, -2 when it
// crashed) and what it printed.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the converter with `args` in the folder `dir`, for at most a minute.
inline ToolRun runTool(const QStringList& args, const QString& dir) {
    QProcess tool;
    tool.setWorkingDirectory(dir);
    tool.start(QStringLiteral(CONVERT_PATH), args);
    ToolRun run;
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// What stands in an output file before the converter runs, to tell whether it was written.
inline const QByteArray kOldOut = "what was there before\n";

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
