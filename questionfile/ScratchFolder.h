#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

// A temporary working folder holding one test as the program reads it: the question file, the
// settings, an empty results log and, where a folder of them is given, the program's pictures.
// The walk, the preview and the try as a pupil each take the test in one, so that the teacher's
// own folder and results log are never touched. Removed with everything in it when it goes.
class ScratchFolder {
public:
    // Settings that end at once: no "Заново" on the results screen.
    static constexpr const char* kNoRestart = "close;\r\n";

    // Makes the folder with `questionFile` as its question file and `settings` as its settings;
    // the pictures are copied from `pictures` unless that is empty.
    ScratchFolder(const QByteArray& questionFile, const QByteArray& settings,
                  const QString& pictures = {});
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // True when the folder and every file it was to hold were made.
    bool isValid() const { return valid_; }
    QString path() const { return dir_.path(); }
    // The folder in the file system's encoding, as the engine's session takes it.
    std::string sessionFolder() const;
    // One of the fixed files in the folder.
    QString filePath(const char* name) const;

    // True when `folder` holds both of the program's pictures.
    static bool hasPictures(const QString& folder);

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};
