#pragma once
// The keys every window of the editor takes (dialogs, tool windows, menus), and the keys of the
// edit history, the same in the editor and its tool windows: Ctrl+Z undoes, Ctrl+Shift+Z and
// Ctrl+Y redo. Keysyms are X11's (Latin letters are their ASCII codes).

#include <cstdint>

namespace brindle {

enum class TKey : std::uint8_t {
    Unknown,
    Char, // printable text, given with the key
    Enter,
    Escape,
    Tab,
    BackTab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown
};

enum class TEditKey { Other, Undo, Redo };

inline TEditKey EditKeyOf(unsigned long KeySym, bool Control, bool Shift) {
    if (!Control)
        return TEditKey::Other;
    switch (KeySym) {
    case 'z':
    case 'Z':
        return Shift ? TEditKey::Redo : TEditKey::Undo;
    case 'y':
    case 'Y':
        return TEditKey::Redo;
    default:
        return TEditKey::Other;
    }
}

} // namespace brindle
