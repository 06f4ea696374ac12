#pragma once

#include "Remark.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Hands questions to a sink that runs on a thread of its own, so that reading the next
// questions and writing the last ones go on at once on two cores. The sink takes them in the
// order they are given, and only reads them: each batch comes back to the giving thread to be
// freed there, where its memory was taken (freeing it on the other thread would cost more than
// the second core brings). At most a few batches are under way: a reader faster than its sink
// waits instead of holding the whole test.
class SinkThread {
public:
    using Sink = std::function<void(const Question&)>;

    explicit SinkThread(Sink sink);
    // Waits for the sink to take what was given; a failure of the sink is lost then.
    ~SinkThread();
    SinkThread(const SinkThread&) = delete;
    SinkThread& operator=(const SinkThread&) = delete;

    void add(Question&& q);
    // Waits until the sink has taken every question; a failure the sink threw is thrown here.
    void finish();

private:
    using Batch = std::vector<Question>;
    static constexpr size_t kBatch = 512;
    static constexpr size_t kUnderWay = 8; // batches given and not yet back

    void send();
    void run();

    Sink sink_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_; // for the sink
    std::deque<Batch> done_;    // back from it, to be freed
    size_t underWay_ = 0;
    bool closed_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};
