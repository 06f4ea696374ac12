#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// An open file of the operating system, owned by this object: opened with the checks the
// program's text files need, read and written with the calls that a signal breaks off
// repeated, closed once. Every failure is raised as an IoError with the program's code.
class FileHandle {
public:
    FileHandle() = default;
    // Closes a file still open; a failure then has no one to report to.
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Both opens first close a file the handle still holds.
    //
    // Opens a regular file for reading. Anything else (a folder, a named pipe, a device, a
    // socket) is refused with "File access denied" before a byte is read, so that nothing
    // waits for a writer or reads without end.
    void openForReading(const std::string& path);
    // Opens an existing file for appending, never creating it, and holds it exclusively: a
    // second opener, in this program or another, gets "File access denied". A regular file or
    // a device; a folder, a named pipe or a socket is refused with "File access denied".
    void openForAppending(const std::string& path);
    // The same two opens for the file `name` in the folder open as `folderFd`, never following a
    // link: a name that is a symbolic link is refused ("Invalid filename"), so that nothing is
    // read or written where the link leads, even when the link is put there after a look.
    void openForReadingIn(int folderFd, const std::string& name);
    void openForAppendingIn(int folderFd, const std::string& name);

    bool isOpen() const { return fd_ >= 0; }
    // Closes the file; the handle is closed afterwards even when the close reports a failure.
    void close();

    // Reads up to `size` bytes into `into`; 0 at the end of the file.
    size_t read(char* into, size_t size);
    // Writes all `size` bytes.
    void write(const char* data, size_t size);
    // Has what was written reach the disk (or the server of a network share) before it returns,
    // so that a power cut or another computer reading the file finds it there. A file that
    // cannot be synced that way (a terminal, say) is left as it is.
    void syncData();
    // How many times syncData has had a file's data reach the disk in this process.
    static unsigned long long dataSyncs();

    // Whether the open file is still the file at `path`: the same file of the same device,
    // not a link to it, and not removed from its last folder. A file removed or replaced while
    // it is open takes every later write into nothing that anyone can find.
    bool isFileAt(const std::string& path) const;

    // Reads up to `size` bytes at `offset`, leaving the position alone: how many were read, 0
    // at the end, or -1 where the file cannot be read that way (never raised).
    ptrdiff_t readAt(char* into, size_t size, off_t offset) const;
    // The position of the next read or write, or -1 where the file has none.
    off_t position() const;
    // The size of a regular file, or -1 for anything else.
    off_t regularFileSize() const;

private:
    // Closes a file still open, without a word about a failure.
    void release();
    // Takes `fd`, just opened (or -1 with errno set), once it passes the checks.
    void adopt(int fd, bool forWriting);

    int fd_ = -1;
};
