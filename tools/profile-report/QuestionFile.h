#pragma once

#include "FileCheck.h"

#include <QString>
#include <optional>

// Reads and checks the question file the report is given. A file that is missing, cannot be
// read or is not a regular file (a folder, a pipe, a device) gives nothing, and `error` says
// why, for the teacher.
std::optional<FileCheck> readQuestionFile(const QString& path, QString& error);
