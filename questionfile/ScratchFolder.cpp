/*
 * Fills a temporary folder with one test's files and gives out paths inside it. The constructor
 * throws nothing of its own on failure: its chain of steps stops at the first one that fails and
 * leaves the outcome in valid_, so isValid() has to be asked before the folder is used.
 */
#include "ScratchFolder.h"

#include "Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

ScratchFolder::ScratchFolder(const QByteArray& questionFile, const QByteArray& settings,
                             const QString& pictures) {
    bool ok = dir_.isValid() && writeFile(filePath(files::kQuestions), questionFile) &&
              writeFile(filePath(files::kSettings), settings) &&
              writeFile(filePath(files::kResultsLog), {});
    if (!pictures.isEmpty())
        for (const char* name : files::kPictures)
            ok = ok &&
                 QFile::copy(QDir(pictures).filePath(QString::fromLatin1(name)), filePath(name));
    valid_ = ok;
}

std::string ScratchFolder::sessionFolder() const {
    return QFile::encodeName(dir_.path()).toStdString();
}

QString ScratchFolder::filePath(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name));
}

bool ScratchFolder::hasPictures(const QString& folder) {
    // Refused first, because QDir takes an empty name for the current folder.
    if (folder.isEmpty())
        return false;
    for (const char* name : files::kPictures)
        if (!QFileInfo(QDir(folder).filePath(QString::fromLatin1(name))).isFile())
            return false;
    return true;
}
