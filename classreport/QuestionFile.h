#pragma once

#include "FileCheck.h"

#include <QString>
#include <optional>

// The check of the question file the report is given: its questions as the program shows them
// and how it counts them. A file that is missing, cannot be read or is not a regular file (a
// folder, a pipe, a device) gives nothing, and `error` says why, for the teacher.
std::optional<FileCheck> checkedQuestionFile(const QString& path, QString& error);
