#include "IoError.h"

#include <cerrno>
#include <iterator>

namespace {

struct ErrnoRow {
    int err;
    int code;
};

// Every operating-system error number that has a meaning among the program's own codes.
constexpr ErrnoRow kErrnoCodes[] = {
    // not found
    {ENOENT, 2},
    // bad name: too long, a part of the path that is no folder, a name the file system
    // refuses, a loop of links
    {ENAMETOOLONG, 3},
    {ENOTDIR, 3},
    {EINVAL, 3},
    {ELOOP, 3},
    // too many open files, in the program or in the whole system
    {EMFILE, 4},
    {ENFILE, 4},
    // access denied, or the file is locked or in use
    {EACCES, 5},
    {EPERM, 5},
    {EROFS, 5},
    {EISDIR, 5},
    {EBUSY, 5},
    {ETXTBSY, 5},
    {EAGAIN, 5},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, 5},
#endif
    // no room left for what is written
    {ENOSPC, 101},
#ifdef EDQUOT
    {EDQUOT, 101},
#endif
    {EFBIG, 101},
};

} // namespace

IoError::IoError(int code)
    : std::runtime_error(message(code))
    , code_(code) {}

std::string IoError::message(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

int IoError::codeFromErrno(int err) {
    for (const ErrnoRow& row : kErrnoCodes)
        if (row.err == err)
            return row.code;
    return kErrnoBase + err;
}

void IoError::raiseFromErrno() {
    throw IoError(codeFromErrno(errno));
}
