// Virtual time shared by drivers that run in one process, one thread each: only one of them runs at a
// time, and the time moves on only when every one waits, to the earliest moment one of them waits for.
// Runs are therefore the same every time, however busy the machine, and take no real time to wait.
#pragma once

#include "sim/session_pacer.h"

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace zarvo::test {

class SharedTime {
public:
    explicit SharedTime(int participants) : m_parts(static_cast<size_t>(participants)) {}

    // The pacer of participant `index`; each takes its turn from the start.
    class Pacer final : public sim::SessionPacer {
    public:
        Pacer(SharedTime& time, int index) : m_time(time), m_index(index) {}
        void Start(VirtualClock& clock) override { m_time.Wait(m_index, clock, 0); }
        void HandshakePass(VirtualClock& clock, int serviceMs) override { m_time.Wait(m_index, clock, serviceMs); }
        void Frame(VirtualClock& clock, int64_t periodMs) override { m_time.Wait(m_index, clock, periodMs); }
        // Waits for this participant's turn, so that what it does next (closing its link) runs alone.
        void TakeTurn() {
            VirtualClock unused;
            m_time.Wait(m_index, unused, 0);
        }
        // The participant is done: it takes no more time.
        void Leave() { m_time.Leave(m_index); }

    private:
        SharedTime& m_time;
        int m_index;
    };

    // Participant `index` runs nothing between the shared times `fromMs` and `untilMs`, as a stopped
    // process: the others go on, and its clock then jumps.
    void Hold(int index, int64_t fromMs, int64_t untilMs);
    int64_t NowMs();

private:
    struct Part {
        int64_t wakeMs = 0;
        int64_t heldFromMs = 0;
        int64_t heldUntilMs = 0;
        bool arrived = false;  // it has come to its first wait
        bool left = false;
    };
    void Wait(int index, VirtualClock& clock, int64_t forMs);
    void Leave(int index);
    // Picks who runs next, moving the time on where no one may run yet. Under the lock.
    void Schedule();

    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::vector<Part> m_parts;
    int64_t m_nowMs = 0;
    int m_running = -1;
};

}  // namespace zarvo::test
