// What the keyboard's layout prints on a key, for keys read from a file rather than pressed in the dialog.
#pragma once

#include <memory>
#include <string>

#include <QString>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace zarvo::config {

class LayoutKeyNames {
public:
    // No layout: every key keeps its table name.
    LayoutKeyNames();
    ~LayoutKeyNames();
    LayoutKeyNames(LayoutKeyNames&&) noexcept;
    LayoutKeyNames& operator=(LayoutKeyNames&&) noexcept;

    // The first layout of the X display the application runs on; no layout elsewhere (offscreen, Wayland)
    // or when the display does not say which it has.
    static LayoutKeyNames ForApplication();
    // A layout by its XKB names, "us" or "ru" with an optional variant.
    static LayoutKeyNames ForLayout(const std::string& layout, const std::string& variant = {},
                                    const std::string& model = {});

    // The character the layout puts on the key, upper-cased, or empty for a key that prints none (arrows,
    // modifiers, the keypad, Space), which is then shown by its table name.
    QString NameOf(int evdev) const;

private:
    struct Deleter {
        void operator()(xkb_context* p) const;
        void operator()(xkb_keymap* p) const;
        void operator()(xkb_state* p) const;
    };
    std::unique_ptr<xkb_context, Deleter> m_context;
    std::unique_ptr<xkb_keymap, Deleter> m_keymap;
    std::unique_ptr<xkb_state, Deleter> m_state;
};

}  // namespace zarvo::config
