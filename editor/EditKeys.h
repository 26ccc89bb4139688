#pragma once
// The keys of the edit history, the same in the editor and its tool windows: Ctrl+Z undoes,
// Ctrl+Shift+Z and Ctrl+Y redo. Keysyms are X11's (Latin letters are their ASCII codes).

namespace brindle {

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
