#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetrax::Fitter::minimiser {

// The most threads a minimisation may use, 0 for as many as the process may run on: the seam
// through which tests and benchmarks run the same fit on one thread and on several.
inline std::atomic<std::size_t>& threadLimit() {
    static std::atomic<std::size_t> limit{0};
    return limit;
}

// Helper threads kept for one minimisation, which share out the pieces of each pass with the
// calling thread. A piece's result is published by swapping a pointer into its slot, first come
// first served; the calling thread, once no piece is left to claim, computes itself every piece
// still unpublished. So a pass never waits for a helper the system has paused (a busy machine): its
// piece is done again, with the same result, and the late copy is thrown away. Everything a pass
// reads is either owned by the pass or unchanged until the minimisation ends (when the helpers are
// joined), so a late helper reads nothing that changes under it. A pass shared with `share` instead
// writes in place and waits for the pieces helpers have begun: the model passes over all points,
// where copying results into place and the caller's buffers into the pass would cost a share of
// the pass itself.
class HelperThreads {
public:
    // compute(piece, out): the result of one piece, deterministic, into `out`.
    using Compute = std::function<void(std::size_t, std::vector<double>&)>;

    explicit HelperThreads(std::size_t helpers) {
        threads_.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t) threads_.emplace_back([this] { serve(); });
    }

    ~HelperThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // The results of pieces 0 … pieces − 1, in order. An exception of `compute` on this thread
    // passes through; one on a helper only leaves that piece to this thread.
    std::vector<std::vector<double>> run(std::size_t pieces, Compute compute) {
        auto pass = std::make_shared<Pass>(std::move(compute), pieces);
        {
            std::lock_guard lock(mutex_);
            current_ = pass;
            ++generation_;
        }
        wake_.notify_all();
        for (std::size_t i; (i = pass->next.fetch_add(1)) < pieces;) pass->computeAndPublish(i);
        for (std::size_t i = 0; i < pieces; ++i)
            if (!pass->slots[i].load(std::memory_order_acquire)) pass->computeAndPublish(i);
        std::vector<std::vector<double>> results(pieces);
        for (std::size_t i = 0; i < pieces; ++i) {
            std::unique_ptr<std::vector<double>> taken(pass->slots[i].exchange(nullptr, std::memory_order_acq_rel));
            results[i] = std::move(*taken);
        }
        {
            std::lock_guard lock(mutex_);
            if (current_ == pass) current_.reset();
        }
        return results;
    }

    // work(piece) for pieces 0 … pieces − 1, each once, on this thread and the helpers; returns when
    // every piece is done. Unlike run, no helper is still at work once it returns, so work may write
    // its results where they are wanted and read buffers the caller changes afterwards; the price
    // is that this thread waits for a piece a helper has begun (one piece's work, unless the system
    // pauses that helper). A piece whose work throws on a helper is done again on this thread, where
    // the exception passes through.
    // Answers the seconds this thread waited for the helpers' pieces after it had none left to claim.
    double share(std::size_t pieces, std::function<void(std::size_t)> work) {
        auto pass = std::make_shared<SharedPass>(std::move(work), pieces);
        {
            std::lock_guard lock(mutex_);
            current_ = pass;
            ++generation_;
        }
        wake_.notify_all();
        // After an exception here the pieces left are only counted off: the helpers' pieces, which
        // may write into the caller's buffers, are still waited for before it passes on.
        std::exception_ptr error;
        for (std::size_t i; (i = pass->next.fetch_add(1)) < pieces;) {
            if (!error) {
                try {
                    pass->work(i);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            pass->finished();
        }
        const auto waitStart = std::chrono::steady_clock::now();
        for (std::size_t d; (d = pass->done.load(std::memory_order_acquire)) < pieces;)
            pass->done.wait(d, std::memory_order_acquire);
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
        {
            std::lock_guard lock(mutex_);
            if (current_ == pass) current_.reset();
        }
        if (error) std::rethrow_exception(error);
        for (std::size_t i = 0; i < pieces; ++i)
            if (pass->failed[i]) pass->work(i);
        return waited;
    }

private:
    // What a helper does when woken: claims pieces of the current pass until none is left.
    struct Job {
        virtual ~Job() = default;
        virtual void help() = 0;
    };

    struct SharedPass final : Job {
        SharedPass(std::function<void(std::size_t)> w, std::size_t count)
            : work(std::move(w)), pieces(count), failed(new bool[count]()) {}

        void finished() {
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) done.notify_all();
        }

        void help() override {
            for (std::size_t i; (i = next.fetch_add(1)) < pieces;) {
                try {
                    work(i);
                } catch (...) {
                    failed[i] = true;  // read by the calling thread after `done` (acquire)
                }
                finished();
            }
        }

        std::function<void(std::size_t)> work;
        std::size_t pieces;
        std::unique_ptr<bool[]> failed;
        std::atomic<std::size_t> next{0}, done{0};
    };

    struct Pass final : Job {
        Pass(Compute c, std::size_t count)
            : compute(std::move(c)), pieces(count), slots(new std::atomic<std::vector<double>*>[count]) {
            for (std::size_t i = 0; i < count; ++i) slots[i].store(nullptr);
        }
        ~Pass() override {
            for (std::size_t i = 0; i < pieces; ++i) delete slots[i].load();
        }

        void help() override {
            for (std::size_t i; (i = next.fetch_add(1)) < pieces;) {
                try {
                    computeAndPublish(i);
                } catch (...) {
                    // The calling thread computes the piece again and meets the error itself.
                }
            }
        }

        void computeAndPublish(std::size_t i) {
            auto out = std::make_unique<std::vector<double>>();
            compute(i, *out);
            std::vector<double>* expected = nullptr;
            if (slots[i].compare_exchange_strong(expected, out.get(), std::memory_order_acq_rel)) out.release();
        }

        Compute compute;
        std::size_t pieces;
        std::atomic<std::size_t> next{0};
        std::unique_ptr<std::atomic<std::vector<double>*>[]> slots;
    };

    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Job> pass;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                pass = current_;
            }
            if (pass) pass->help();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::shared_ptr<Job> current_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace lumetrax::Fitter::minimiser
