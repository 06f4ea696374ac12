#pragma once

#include "FileFormat.h"
#include "Remark.h"
#include "TestCheck.h"
#include "TestModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct FileCheck;

// The largest file the editor opens: a test of hundreds of questions is some tens of kilobytes.
inline constexpr qint64 kMaxTestBytes = 4 * 1024 * 1024;

// A test read from a file for the editor, or why it could not be.
struct OpenedTest {
    QString error; // for the teacher; empty when the file was read
    FileFormat format = FileFormat::Unknown;
    TestModel test;
    // The question file's bytes as read, which saving an unchanged test writes back; empty for
    // a test that came in through the converter or from UTF-8.
    QByteArray questionBytes;
    TestCheck fileCheck; // the check of `questionBytes`, from the same walk that read the test
    QStringList notes;   // what the teacher should know about the reading
    std::vector<Remark> remarks; // the converter's: questions left out or changed, by line

    bool ok() const { return error.isEmpty(); }
};

// Reads a question file (code page 1251, or UTF-8 converted with a note), a GIFT, an Aiken or
// a Moodle XML file; a question file's questions are those the program's routines read, those past
// the place where the test stops included. Anything that is not a test (a folder, a pipe, a device,
// a binary or huge file, an unreadable one) gives an error and no test.
OpenedTest openTest(const QString& path);

// Checks a question file as it lies on disk, each finding at the question and field whose line
// it names: what the teacher sees before changing anything.
TestCheck checkFileBytes(const QByteArray& cp1251Bytes);
// The same for a file already walked.
TestCheck checkOfFile(const FileCheck& check);

// Writes a test or an export through the one whole-file writer: whole or not at all, never in
// place of a device, a pipe or a folder; a new file readable by all. Returns the reason of a
// failure, or an empty text.
QString saveWhole(const QString& path, const QByteArray& bytes);
