// The game window as start-up uses it: the log box, the Exit button, the system pointer, the pace of passes.
#pragma once

#include <string>

namespace zarvo {

class Window {
public:
    virtual ~Window() = default;

    // The whole text of the log box, each time it grows.
    virtual void ShowLog(const std::string& wholeText) = 0;
    // The log box and the Exit button, shown and hidden together and at once.
    virtual void SetStartupControlsVisible(bool visible) = 0;
    virtual void HideSystemPointer() = 0;
    virtual void ShowSystemPointer() = 0;
    // The window goes away; the program ends once the running handler returns.
    virtual void Unload() = 0;

    // Called before each frame of the screen loop; the display's flip already sets the pace.
    virtual void BeginFrame() {}
    // Called between passes of a loop that only waits for events (after a failure), so it need not spin.
    virtual void Idle() = 0;
};

}  // namespace zarvo
