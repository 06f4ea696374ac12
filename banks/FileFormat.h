#pragma once

#include <QByteArray>
#include <QString>

enum class FileFormat { Unknown, QuestionFile, Gift, Aiken, MoodleXml };

// The format of a file told from its name and its content: a name ending in ".TVX" or a first
// line that is a style line is a question file; a name ending in ".xml" or a content that
// starts with "<?xml" or "<quiz" (after a byte order mark, blanks and comments) is Moodle XML;
// "{…}" answer blocks make
// GIFT, "ANSWER:" or "ОТВЕТ:" lines (any letter case) make Aiken.
FileFormat guessFormat(const QString& fileName, const QByteArray& bytes);

// "gift", "aiken", "qwst", "moodle"; Unknown for any other word.
FileFormat formatFromWord(const QString& word);
QString formatName(FileFormat format);
