// Private to the medium: a counter that threads wait on, spinning for a while and then blocked,
// for the sweeps' threads, whose waits mostly last some microseconds.
#pragma once

#include <atomic>
#include <chrono>

// How long a waiting sweep thread spins before it blocks: most waits last less than a unit,
// some microseconds, and end while it spins.
constexpr std::chrono::microseconds SWEEP_SPIN_BEFORE_BLOCKING{200};

// A wait's spinning: pauses twice as long between looks each time up to LONGEST_PAUSE_RUN
// pauses, then yields the core between looks, until the budget has passed.
class Backoff {
public:
    explicit Backoff(std::chrono::microseconds budget) : budget_(budget) {}

    // Waits a little longer than the last time; false once the budget has passed (at once for
    // a budget of none).
    bool pause();

    // Starts the budget again, after a wake.
    void reset() { pauses_ = 0; }

private:
    std::chrono::microseconds budget_;
    int pauses_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// A counter that threads wait on, and the count of those blocked on it, so that the thread
// that moves it makes a system call only when someone sleeps there. Sequentially consistent on
// both sides: a thread that blocks either sees the new value or is seen as a waiter.
struct WaitedCounter {
    std::atomic<int> value{0};
    std::atomic<int> waiters{0};

    int load() const { return value.load(std::memory_order_seq_cst); }

    void store(int count)
    {
        value.store(count, std::memory_order_seq_cst);
        wakeWaiters();
    }

    // Answers the value before.
    int decrement()
    {
        const int before = value.fetch_sub(1, std::memory_order_seq_cst);
        wakeWaiters();
        return before;
    }

    // Until ready() holds, which reads value: spins for spin, then blocks until value moves;
    // after a wake it spins again.
    template <typename Ready>
    void waitUntil(const Ready& ready, std::chrono::microseconds spin)
    {
        Backoff backoff(spin);
        while (!ready()) {
            if (backoff.pause()) {
                continue;
            }
            waiters.fetch_add(1, std::memory_order_seq_cst);
            const int seen = load();
            if (!ready()) {
                value.wait(seen, std::memory_order_seq_cst);
            }
            waiters.fetch_sub(1, std::memory_order_relaxed);
            backoff.reset();
        }
    }

private:
    void wakeWaiters()
    {
        if (waiters.load(std::memory_order_seq_cst) > 0) {
            value.notify_all();
        }
    }
};
