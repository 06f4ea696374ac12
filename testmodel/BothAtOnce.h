#pragma once

#include <exception>
#include <thread>

// Runs `first` on this thread and `second` on a thread of its own at the same time, and returns
// when both are done: the two halves of a large bank are read so, on two cores. A failure of
// either is thrown once both have ended, the first's before the second's.
template <typename First, typename Second> void bothAtOnce(First&& first, Second&& second) {
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            second();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        first();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failure)
        std::rethrow_exception(failure);
}
