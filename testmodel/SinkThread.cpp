/*
 * Questions gather in filling_ on the giving thread; send() queues them as a batch in waiting_,
 * where run() takes it, feeds the sink outside the lock and hands it back through done_, so that
 * its room is used again. One condition variable wakes both sides. Once the sink has failed, later
 * batches are dropped, and finish() joins the thread and rethrows.
 */
#include "SinkThread.h"

#include <utility>

SinkThread::SinkThread(Sink sink)
    : sink_(std::move(sink))
    , thread_([this] { run(); }) {
    filling_.reserve(kBatch);
}

SinkThread::~SinkThread() {
    try {
        finish();
    } catch (...) {
        // Nobody is left to tell: finish() was not called.
    }
}

void SinkThread::add(Question&& q) {
    filling_.push_back(std::move(q));
    if (filling_.size() == kBatch)
        send();
}

void SinkThread::send() {
    Batch spent;
    {
        std::unique_lock lock(mutex_);
        // A failure must end the wait too: the thread takes no more batches then, so underWay_
        // would not fall again.
        changed_.wait(lock, [this] { return underWay_ < kUnderWay || failure_; });
        if (!failure_) {
            waiting_.push_back(std::move(filling_));
            ++underWay_;
        }
        if (!done_.empty()) {
            spent = std::move(done_.front());
            done_.pop_front();
        }
    }
    changed_.notify_all();
    // The questions of a batch the sink is done with are freed here; its room is used again.
    spent.clear();
    filling_ = std::move(spent);
    filling_.reserve(kBatch);
}

void SinkThread::finish() {
    if (thread_.joinable()) {
        if (!filling_.empty())
            send();
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
        done_.clear();
    }
    // The thread has been joined, so failure_ is read without the lock; the exchange keeps a
    // second call from throwing it again.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void SinkThread::run() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
            // closed_ alone does not end the loop: batches still waiting are taken first.
            if (waiting_.empty())
                return;
            batch = std::move(waiting_.front());
            waiting_.pop_front();
        }
        std::exception_ptr failed;
        try {
            for (const Question& q : batch)
                sink_(q);
        } catch (...) {
            failed = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (failed) {
                failure_ = failed;
                waiting_.clear();
            }
            done_.push_back(std::move(batch));
            --underWay_;
        }
        changed_.notify_all();
        if (failed)
            return;
    }
}
