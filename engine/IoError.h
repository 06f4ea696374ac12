#pragma once

#include <stdexcept>
#include <string>

// A failed file operation, carrying the input/output code the program reports.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code);

    int code() const { return code_; }

    // The text shown for a code: "File not found" for 2, "I/O error %d" for unknown codes.
    static std::string message(int code);

    // The code for an operating-system error number: the program's own code where the number
    // has one of their meanings, else kErrnoBase plus the number.
    static int codeFromErrno(int err);

    // Raises the error for the operating system's current error number.
    [[noreturn]] static void raiseFromErrno();

    static constexpr int kAccessDenied = 5;
    static constexpr int kNotOpen = 103;
    static constexpr int kNotOpenForOutput = 105;
    // An error number without a code of its own is shown as "I/O error" with this added to it,
    // so EIO (5) reads "I/O error 1005" and ENOBUFS (105) "I/O error 1105". The program's own
    // codes all lie below 256, so a passed-through number never reads as one of them, and
    // taking 1000 away gives the operating system's number back.
    static constexpr int kErrnoBase = 1000;

private:
    int code_;
};

// A failed floating-point division, reported like an input/output error.
class FloatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
