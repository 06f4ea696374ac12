/*
 * Launches the pupil's program as a separate process on a scratch copy of the test and collects
 * its results log. start() prepares the folder and the process and returns without waiting. The
 * end of the try, or a failed launch, is reported later by finished(), after which logLines(),
 * grade() and error() can be read. The folder is kept after the try, until the next start() or the
 * destructor.
 */
#include "PupilTry.h"

#include "Cp1251.h"
#include "ScratchFolder.h"
#include "Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

PupilTry::PupilTry(QObject* parent)
    : QObject(parent) {}

PupilTry::~PupilTry() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Disconnected before the kill, so that the end of the process does not run the handlers
        // on an object being destroyed. The wait is limited to two seconds.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
    }
}

QString PupilTry::programPath() {
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/knowledge_check");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("knowledge_check"));
}

bool PupilTry::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QString PupilTry::folder() const {
    return folder_ ? folder_->path() : QString();
}

bool PupilTry::start(const QByteArray& questionFile, const QString& pictures) {
    error_.clear();
    logLines_.clear();
    // This must come before folder_ and process_ are replaced, since a running program still works
    // in that folder.
    if (running()) {
        error_ = tr("программа уже запущена");
        return false;
    }
    const QString program = program_.isEmpty() ? programPath() : program_;
    if (program.isEmpty()) {
        error_ = tr("программа knowledge_check не найдена");
        return false;
    }
    folder_ = std::make_unique<ScratchFolder>(questionFile, ScratchFolder::kNoRestart, pictures);
    if (!folder_->isValid()) {
        error_ = tr("не удалось подготовить временную папку с тестом");
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program);
    process_->setArguments(
        {QStringLiteral("--folder"), folder_->path(), QStringLiteral("--no-intro")});
    process_->setWorkingDirectory(folder_->path());
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process_.get(), &QProcess::finished, this, [this] {
        QFile log(folder_->filePath(files::kResultsLog));
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray all = log.readAll();
            const QString text =
                cp1251::decode(Bytes(all.constData(), static_cast<size_t>(all.size())));
            logLines_ = text.split(QStringLiteral("\r\n"));
            // A log that ends in a line break splits into one empty string too many: "a\r\nb\r\n"
            // gives "a", "b" and "".
            if (!logLines_.isEmpty() && logLines_.last().isEmpty())
                logLines_.removeLast();
        }
        emit finished();
    });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // QProcess sends no finished() when the launch fails, so it is emitted here. Other errors
        // are passed over: after a crash QProcess sends finished() as well, and listeners would
        // hear of the end twice.
        if (e == QProcess::FailedToStart) {
            error_ = tr("программа не запустилась: %1").arg(process_->errorString());
            emit finished();
        }
    });
    process_->start();
    // True means only that the launch was requested; a failure to launch arrives through
    // errorOccurred.
    return true;
}

// Searches from the end, so the last grade line counts if the log holds several.
QString PupilTry::grade() const {
    for (auto it = logLines_.crbegin(); it != logLines_.crend(); ++it)
        if (it->trimmed().startsWith(QStringLiteral("Оценка:")))
            return it->trimmed();
    return {};
}
