// The remap of the movement keys.
#include "key_bindings.h"

namespace zarvo {

KeyState RemapKeys(const KeyState& pressed, const KeyBindings& bindings) {
    KeyState read = pressed;
    for (size_t i = 0; i < BindingCount; ++i)
        read[static_cast<size_t>(DefaultBindingScans[i])] = pressed.at(static_cast<size_t>(bindings.Scan[i]));
    return read;
}

}  // namespace zarvo
