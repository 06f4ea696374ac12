/*
 * Applies the converters' size limit to the general regular-file reader.
 */
#include "InputFile.h"

RegularFile readInputFile(const QString& path) {
    return readRegularFile(path, kMaxInputBytes);
}
