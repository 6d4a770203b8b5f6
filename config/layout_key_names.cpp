// What the keyboard's layout prints on a key, for keys read from a file rather than pressed in the dialog.
#include "layout_key_names.h"

#include <array>
#include <string_view>
#include <vector>

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

namespace zarvo::config {
namespace {

// X keycodes are the evdev codes plus 8.
constexpr int EvdevOffset = 8;

// The server's rules, model, layout, variant and options, as NUL-separated texts on the root window.
std::vector<std::string> RulesNames(xcb_connection_t* connection) {
    constexpr std::string_view Atom = "_XKB_RULES_NAMES";
    // The 1 asks only for an atom that already exists, so a server without one answers
    // XCB_ATOM_NONE and nothing is created on it.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, Atom.size(), Atom.data()), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (atom == nullptr || atom->atom == XCB_ATOM_NONE || screen == nullptr) {
        free(atom);
        return {};
    }
    // The length limit counts 32-bit units, so up to 4096 bytes of the property are read, and the
    // 0 after the connection leaves it in place.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
    free(atom);
    std::vector<std::string> names;
    // A missing property has format 0 and ends as an empty list.
    if (property != nullptr && property->format == 8) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(property));
        const std::string_view all(data, static_cast<std::size_t>(xcb_get_property_value_length(property)));
        std::size_t from = 0;
        // The <= keeps an empty last name: for "a", NUL, from reaches 2, equal to the size, and a
        // second, empty name is added. Without a final NUL, min() ends the name at the end of the
        // data and the next from stops the loop.
        while (from <= all.size() && names.size() < 5) {
            const std::size_t end = std::min(all.find('\0', from), all.size());
            names.emplace_back(all.substr(from, end - from));
            from = end + 1;
        }
    }
    free(property);
    return names;
}

// Only the first of several layouts: the one the keyboard starts in.
std::string FirstOf(const std::string& list) { return list.substr(0, list.find(',')); }

}  // namespace

// A keymap holds its own reference to its context and a state to its keymap, so the order of
// release does not matter.
void LayoutKeyNames::Deleter::operator()(xkb_context* p) const { xkb_context_unref(p); }
void LayoutKeyNames::Deleter::operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
void LayoutKeyNames::Deleter::operator()(xkb_state* p) const { xkb_state_unref(p); }

LayoutKeyNames::LayoutKeyNames() = default;
LayoutKeyNames::~LayoutKeyNames() = default;
// A moved-from object has a null state, so its NameOf returns empty for every key.
LayoutKeyNames::LayoutKeyNames(LayoutKeyNames&&) noexcept = default;
LayoutKeyNames& LayoutKeyNames::operator=(LayoutKeyNames&&) noexcept = default;

LayoutKeyNames LayoutKeyNames::ForApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return {};
    std::vector<std::string> names = RulesNames(x11->connection());
    if (names.size() < 3 || names[2].empty()) return {};
    // Pads a short list so that names[3] exists; a missing variant is then empty.
    names.resize(5);
    // Layouts and variants pair up by position: "us,ru" with ",phonetic" gives "us" and no
    // variant.
    return ForLayout(FirstOf(names[2]), FirstOf(names[3]), names[1]);
}

LayoutKeyNames LayoutKeyNames::ForLayout(const std::string& layout, const std::string& variant,
                                         const std::string& model) {
    LayoutKeyNames names;
    // Keeps the XKB_DEFAULT_ environment variables from filling in the names left null below.
    names.m_context.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!names.m_context) return {};
    xkb_context_set_log_level(names.m_context.get(), XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names rules{nullptr, model.empty() ? nullptr : model.c_str(), layout.c_str(),
                               variant.empty() ? nullptr : variant.c_str(), nullptr};
    names.m_keymap.reset(xkb_keymap_new_from_names(names.m_context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!names.m_keymap) return {};
    // A new state has no modifier pressed or locked, so NameOf sees the unshifted symbol.
    names.m_state.reset(xkb_state_new(names.m_keymap.get()));
    if (!names.m_state) return {};
    return names;
}

QString LayoutKeyNames::NameOf(int evdev) const {
    if (!m_state || evdev < 0) return {};
    // Evdev code 30 becomes keycode 38, which gives "a" under "us" and is returned as "A". A key
    // with no symbol, or several, gives none, and so code 0 below.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(m_state.get(), static_cast<xkb_keycode_t>(evdev + EvdevOffset));
    // The keypad's digits would look like the main row's.
    if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9) return {};
    const char32_t code = xkb_keysym_to_utf32(sym);
    if (code == 0) return {};
    const QString text = QString::fromUcs4(&code, 1);
    // Return and Escape do have character codes, but control characters fail isPrint.
    return text.size() >= 1 && text.at(0).isPrint() && !text.at(0).isSpace() ? text.toUpper() : QString();
}

}  // namespace zarvo::config
