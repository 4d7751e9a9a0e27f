#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
// joined), so a late helper reads nothing that changes under it.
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

private:
    struct Pass {
        Pass(Compute c, std::size_t count)
            : compute(std::move(c)), pieces(count), slots(new std::atomic<std::vector<double>*>[count]) {
            for (std::size_t i = 0; i < count; ++i) slots[i].store(nullptr);
        }
        ~Pass() {
            for (std::size_t i = 0; i < pieces; ++i) delete slots[i].load();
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
            std::shared_ptr<Pass> pass;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                pass = current_;
            }
            if (!pass) continue;
            for (std::size_t i; (i = pass->next.fetch_add(1)) < pass->pieces;) {
                try {
                    pass->computeAndPublish(i);
                } catch (...) {
                    // The calling thread computes the piece again and meets the error itself.
                }
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::shared_ptr<Pass> current_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace lumetrax::Fitter::minimiser
