// Periodic timers that do not queue, the window's input events, and the processing of pending events.
#pragma once

#include "clock.h"
#include "pad_mapping.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace zarvo {

// Due at enable + k x interval (k = 1, 2, ...). Several due times passed before events are processed give
// one event, and the beat stays on that grid, so the game's speed does not depend on the frame rate.
class Timer {
public:
    Timer(const Clock& clock, int32_t intervalMs) : m_clock(clock), m_intervalMs(intervalMs) {}

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    // True when at least one due time has passed since the last true.
    bool TakeDue();

private:
    const Clock& m_clock;
    int32_t m_intervalMs;
    bool m_enabled = false;
    int64_t m_nextDueMs = 0;
};

struct InputEvent {
    enum class Kind { MouseMove, MouseDown, KeyDown, ExitClick, PadAdded, PadRemoved, PadButtonMoved, PadAxisMoved };
    Kind kind = Kind::MouseMove;
    float x = 0, y = 0;                  // MouseMove: pixels from the window's top-left corner
    int button = 1;                      // MouseDown
    int16_t keyCode = 0;                 // KeyDown: virtual-key code, Escape 27
    int32_t pad = 0;                     // Pad*: the pad's instance id
    PadButton padButton = PadButton::A;  // PadButtonMoved, with `down`
    bool down = false;
    PadAxis padAxis = PadAxis::LeftX;  // PadAxisMoved, with `axisValue`
    int32_t axisValue = 0;
};

// What the window system has delivered since the last look, in arrival order.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void TakePending(std::vector<InputEvent>& out) = 0;
};

// A queue filled by hand, for tests and the headless driver.
class QueuedEvents final : public EventSource {
public:
    void Push(const InputEvent& e) { m_queue.push_back(e); }
    void TakePending(std::vector<InputEvent>& out) override {
        out.insert(out.end(), m_queue.begin(), m_queue.end());
        m_queue.clear();
    }

private:
    std::deque<InputEvent> m_queue;
};

// Runs pending input events in arrival order, then each due timer in the order they were added.
// A handler that raises a game error ends there; what it changed stays and the next event runs.
// Once `passEnded` holds after an input event, nothing more of that pass runs.
class EventPump {
public:
    using InputHandler = std::function<void(const InputEvent&)>;

    EventPump(EventSource& source, InputHandler onInput) : m_source(source), m_onInput(std::move(onInput)) {}
    void AddTimer(Timer& timer, std::function<void()> handler) { m_timers.push_back({&timer, std::move(handler)}); }
    void StopPassWhen(std::function<bool()> passEnded) { m_passEnded = std::move(passEnded); }
    void ProcessPending();

private:
    struct TimerEntry {
        Timer* timer;
        std::function<void()> handler;
    };
    EventSource& m_source;
    InputHandler m_onInput;
    std::function<bool()> m_passEnded;
    std::vector<TimerEntry> m_timers;
    std::vector<InputEvent> m_batch;
};

}  // namespace zarvo
