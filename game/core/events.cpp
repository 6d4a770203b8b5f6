// Timer and event-pump rules shared by the real window and the headless driver.
#include "events.h"

#include "errors.h"

namespace zarvo {

void Timer::SetEnabled(bool on) {
    if (on && !m_enabled) m_startMs = m_clock.NowMs();
    m_enabled = on;
}

bool Timer::TakeDue() {
    if (!m_enabled) return false;
    const int64_t now = m_clock.NowMs();
    if (now - m_startMs < m_intervalMs) return false;
    m_startMs = now;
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
    for (const InputEvent& e : m_batch) RunGuarded([&] { m_onInput(e); });
    for (TimerEntry& t : m_timers)
        if (t.timer->TakeDue()) RunGuarded(t.handler);
}

}  // namespace zarvo
