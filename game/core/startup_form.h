// The start-up form and its controls: the log box, the Exit button, the system pointer over it.
#pragma once

#include <string>

namespace zarvo {

class StartupForm {
public:
    virtual ~StartupForm() = default;

    // The whole text of the log box, each time it grows.
    virtual void ShowLog(const std::string& wholeText) = 0;
    // The log box and the Exit button, shown and hidden together and at once.
    virtual void SetStartupControlsVisible(bool visible) = 0;
    virtual void HideSystemPointer() = 0;
    virtual void ShowSystemPointer() = 0;
    // The window goes away; the program ends once the running step returns.
    virtual void Unload() = 0;
};

}  // namespace zarvo
