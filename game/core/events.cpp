// Timer and event-pump rules shared by the real window and the headless driver.
#include "events.h"

#include "errors.h"

namespace zarvo {

void Timer::SetEnabled(bool on) {
    if (on && !m_enabled) m_nextDueMs = m_clock.NowMs() + m_intervalMs;
    m_enabled = on;
}

bool Timer::TakeDue() {
    if (!m_enabled) return false;
    const int64_t now = m_clock.NowMs();
    if (now < m_nextDueMs) return false;
    // Skip every due time already passed: they give this one event, the next is the first still ahead.
    if (m_intervalMs <= 0) {
        m_nextDueMs = now;
    } else {
        m_nextDueMs += ((now - m_nextDueMs) / m_intervalMs + 1) * m_intervalMs;
    }
    return true;
}

namespace {
template <typename F>
void RunGuarded(F&& f) {
    try {
        f();
    } catch (const GameError&) {
        // Nothing in the game catches these; the event simply ends where it failed.
    }
}
}  // namespace

void EventPump::ProcessPending() {
    m_batch.clear();
    m_source.TakePending(m_batch);
    for (const InputEvent& e : m_batch) {
        RunGuarded([&] { m_onInput(e); });
        if (m_passEnded && m_passEnded()) return;
    }
    for (TimerEntry& t : m_timers)
        if (t.timer->TakeDue()) RunGuarded(t.handler);
}

}  // namespace zarvo
