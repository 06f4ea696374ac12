/*
 * Ties each server name to a certificate fingerprint in a text file and judges a newly shown
 * fingerprint against it. check() and remember() both load the record through readLines() and take
 * each line apart with entryOf(). check() only reads, while remember() builds the whole record
 * anew and writes it into the folder that readLines() left open. Nothing is cached between calls,
 * so each call works from the file as it is on disk.
 */
#include "KnownServers.h"

#include "OwnerFiles.h"
#include "ServerIdentity.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace net {

namespace {

// A record of a few servers is a few kilobytes; this is far beyond any real one.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;

// A line whose first word is no fingerprint may still fill `server`, so test `fingerprint` before
// using the name.
struct Entry {
    std::optional<QString> fingerprint; // nothing for a line that is not an entry
    QString server;
};

// Splits at the first space only, because a server name may hold spaces itself: "AB Room 12" gives
// the name "Room 12".
Entry entryOf(const QByteArray& line) {
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return {};
    return {normalisedPin(QString::fromUtf8(line.left(space))),
            QString::fromUtf8(line.mid(space + 1))};
}

// The record's lines, each without its line end; ENOENT when there is no record.
int readLines(const QString& path, bool makeFolder, ownerfiles::Folder& folder,
              QByteArrayList& lines) {
    const QFileInfo info(path);
    // The folder stays open in `folder` even when the read below fails, which lets remember()
    // write a first record into it.
    if (const int err = ownerfiles::openFolder(info.absolutePath(), false, folder, makeFolder);
        err != 0)
        return err;
    QByteArray bytes;
    if (const int err = ownerfiles::readFile(folder, QFile::encodeName(info.fileName()),
                                             kMaxRecordBytes, bytes);
        err != 0)
        return err;
    lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The line end after the last entry leaves an empty piece: "a\nb\n" splits into "a", "b" and
    // "". Dropping it keeps remember() from adding a blank line at each rewrite.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return 0;
}

} // namespace

KnownServers::KnownServers(const QString& path)
    : path_(path) {}

QString KnownServers::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/knowledge-check/servers");
}

Trust KnownServers::check(const QString& server, const QString& fingerprint,
                          const std::optional<QString>& pin) const {
    const std::optional<QString> shown = normalisedPin(fingerprint);
    if (pin) {
        // A pin that cannot be normalised counts as a mismatch, so a mistyped pin refuses the
        // server instead of falling back to the record.
        const std::optional<QString> wanted = normalisedPin(*pin);
        return shown && wanted && *shown == *wanted ? Trust::Known : Trust::PinMismatch;
    }
    ownerfiles::Folder folder;
    QByteArrayList lines;
    // A record that cannot be read tells nothing; remember() then says why it cannot be kept.
    if (readLines(path_, false, folder, lines) != 0)
        return Trust::FirstUse;
    // A name may stand on several lines. One matching line is enough for Known, so Changed is
    // decided only after the last line.
    bool recorded = false;
    for (const QByteArray& line : lines) {
        const Entry entry = entryOf(line);
        if (!entry.fingerprint || entry.server != server)
            continue;
        if (shown && *entry.fingerprint == *shown)
            return Trust::Known;
        recorded = true;
    }
    return recorded ? Trust::Changed : Trust::FirstUse;
}

QString KnownServers::remember(const QString& server, const QString& fingerprint) const {
    const QString shownPath = QDir::toNativeSeparators(path_);
    const std::optional<QString> value = normalisedPin(fingerprint);
    // An entry is one line, so a line end inside the name would be read back as the start of
    // another entry.
    if (!value || server.isEmpty() || server.contains(QLatin1Char('\n')) ||
        server.contains(QLatin1Char('\r')))
        return QStringLiteral("Сертификат компьютера учителя «%1» нельзя записать в файл «%2».")
            .arg(server, shownPath);
    const auto failed = [&](int err) {
        return QStringLiteral("Не удалось записать файл «%1»: %2. Сертификат компьютера "
                              "учителя «%3» не запомнен.")
            .arg(shownPath, ownerfiles::reason(err), server);
    };
    ownerfiles::Folder folder;
    QByteArrayList lines;
    // A record that exists but cannot be read is never written over: its entries would be lost.
    if (const int err = readLines(path_, true, folder, lines); err != 0 && err != ENOENT)
        return failed(err);
    // ENOENT can also come from the folder itself, and then there is no descriptor to write
    // through.
    if (folder.fd() < 0)
        return failed(ENOENT);
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        const Entry entry = entryOf(line);
        // Each earlier entry of this name is left out, so just the one added below remains. Lines
        // that are no entries are carried over.
        if (entry.fingerprint && entry.server == server)
            continue;
        bytes += line + '\n';
    }
    bytes += value->toLatin1() + ' ' + server.toUtf8() + '\n';
    if (const int err = ownerfiles::writeWhole(
            folder, QFile::encodeName(QFileInfo(path_).fileName()), bytes, true);
        err != 0)
        return failed(err);
    return {};
}

QString KnownServers::changedText(const QString& server, const QString& recordPath,
                                  const QString& fingerprint) {
    // The server name fills both places marked %1. All values go in through one arg() call, so a
    // "%2" inside a name is not taken for a place to fill.
    return QStringLiteral("Компьютер учителя «%1» предъявил не тот сертификат, что при первом "
                          "подключении. Позовите учителя: соединение не установлено.\n\nДля "
                          "учителя: если программа на компьютере учителя переустановлена, "
                          "удалите строку «%1» из файла %2 на этом компьютере или задайте в "
                          "ярлыке --pin %3.")
        .arg(server, QDir::toNativeSeparators(recordPath), fingerprint);
}

QString KnownServers::pinMismatchText(const QString& server) {
    return QStringLiteral("Сертификат компьютера учителя «%1» не совпадает с заданным в ярлыке "
                          "(--pin). Позовите учителя: соединение не установлено.")
        .arg(server);
}

} // namespace net
