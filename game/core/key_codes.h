// The game's own key numbering: the DirectInput scan codes, and the 256-entry key state indexed by them.
#pragma once

#include <array>
#include <cstdint>

namespace zarvo {

// A byte per scan code; a key is down when its byte is not 0.
using KeyState = std::array<uint8_t, 256>;
// The byte of a key held down; released is 0.
inline constexpr uint8_t KeyHeld = 0x80;

// Every key a player or a remap may name. Platforms map their own key codes onto these; nothing else does.
namespace Scan {
// clang-format off
enum Code : uint8_t {
    Escape = 0x01, Key1 = 0x02, Key2 = 0x03, Key3 = 0x04, Key4 = 0x05, Key5 = 0x06, Key6 = 0x07, Key7 = 0x08,
    Key8 = 0x09, Key9 = 0x0A, Key0 = 0x0B, Minus = 0x0C, Equals = 0x0D, Back = 0x0E, Tab = 0x0F,
    Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19,
    LBracket = 0x1A, RBracket = 0x1B, Return = 0x1C, LControl = 0x1D,
    A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
    Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29, LShift = 0x2A, Backslash = 0x2B,
    Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32,
    Comma = 0x33, Period = 0x34, Slash = 0x35, RShift = 0x36, Multiply = 0x37, LMenu = 0x38, Space = 0x39,
    Capital = 0x3A, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
    F9 = 0x43, F10 = 0x44, NumLock = 0x45, Scroll = 0x46,
    Numpad7 = 0x47, Numpad8 = 0x48, Numpad9 = 0x49, Subtract = 0x4A, Numpad4 = 0x4B, Numpad5 = 0x4C,
    Numpad6 = 0x4D, Add = 0x4E, Numpad1 = 0x4F, Numpad2 = 0x50, Numpad3 = 0x51, Numpad0 = 0x52, Decimal = 0x53,
    Oem102 = 0x56, F11 = 0x57, F12 = 0x58,
    NumpadEnter = 0x9C, RControl = 0x9D, Divide = 0xB5, SysRq = 0xB7, RMenu = 0xB8, Pause = 0xC5,
    Home = 0xC7, Up = 0xC8, Prior = 0xC9, Left = 0xCB, Right = 0xCD, End = 0xCF, Down = 0xD0, Next = 0xD1,
    Insert = 0xD2, Delete = 0xD3, LWin = 0xDB, RWin = 0xDC, Apps = 0xDD,
};
// clang-format on
}  // namespace Scan

inline bool IsDown(const KeyState& keys, Scan::Code scan) { return keys[scan] != 0; }

}  // namespace zarvo
