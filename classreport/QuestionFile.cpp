/*
 * Reads a question file and checks its bytes, passing on the reader's error when reading fails.
 */
#include "QuestionFile.h"

#include "RegularFile.h"

std::optional<FileCheck> checkedQuestionFile(const QString& path, QString& error) {
    const RegularFile file = readRegularFile(path);
    if (!file.ok()) {
        error = file.error;
        return std::nullopt;
    }
    return checkQuestionBytes(file.bytes);
}
