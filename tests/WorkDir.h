#pragma once

#include "Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

// A temporary folder for the program's fixed file names. The process's current directory is
// left alone: a test hands the folder, or paths inside it, to what it tests.
class WorkDir {
public:
    WorkDir() { QVERIFY2(dir_.isValid(), "temporary directory"); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folderPath() const { return dir_.path(); }
    // The folder as the engine takes it, in the file system's encoding.
    std::string folder() const { return QFile::encodeName(dir_.path()).toStdString(); }
    // A file in the folder as the engine opens it, in the file system's encoding.
    std::string file(const char* name) const { return QFile::encodeName(path(name)).toStdString(); }

    // Writes raw bytes.
    void write(const char* name, const std::string& bytes) const {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Writes UTF-8 lines as code page 1251 text, each ending in CR LF.
    void writeLines(const char* name, const std::vector<const char*>& lines) const {
        write(name, crlf(lines));
    }
    std::string read(const char* name) const {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        const QByteArray all = f.readAll();
        return std::string(all.constData(), static_cast<size_t>(all.size()));
    }
    void remove(const char* name) const { QFile::remove(path(name)); }

    static std::string crlf(const std::vector<const char*>& lines) {
        std::string out;
        for (const char* l : lines)
            out += cp1251::fromUtf8(l) + "\r\n";
        return out;
    }

private:
    QTemporaryDir dir_;
};
