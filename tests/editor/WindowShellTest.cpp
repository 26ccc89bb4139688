// The one key translation every window's shell makes: X11 key symbols and modifiers to the key,
// the text it typed, the edit-history key and the Alt accelerator.

#include "editor/WindowShell.h"

#include <gtest/gtest.h>

#include <string>

// X headers last: they define names (Status, None) that other headers use.
#include <X11/X.h>
#include <X11/keysym.h>

namespace brindle {
namespace {

TEST(WindowShellTest, KeySymbolsAndModifiersGiveOneKey) {
    const struct {
        const char* What;
        // Sym is the symbol with the modifiers applied, BaseSym the unshifted one. The Ctrl
        // shortcuts and the Alt accelerator are decided from BaseSym, as the Ctrl+Z on a layout
        // typing y case shows.
        unsigned long Sym, BaseSym;
        // X modifier bits: ShiftMask, ControlMask and Mod1Mask for Alt.
        unsigned State;
        // The text the key produced. Control characters such as "\r", "\x1b", "\b" or "\x7f" never
        // reach Text; named keys report an empty Text.
        const char* Typed;
        // TKey::Char only for printable text. Ctrl with a letter or digit gives Unknown, and Shift
        // turns Tab into BackTab, also when the symbol is already XK_ISO_Left_Tab with no text.
        TKey Key;
        const char* Text;
        TEditKey Edit;
        // The lower-case base letter, so Alt+Shift+C gives 'c'. It is 0 for digits, for keys
        // without Alt and for all other keys.
        char Accelerator;
    } cases[] = {
        {"Return", XK_Return, XK_Return, 0, "\r", TKey::Enter, "", TEditKey::Other, 0},
        {"keypad Enter", XK_KP_Enter, XK_KP_Enter, 0, "\r", TKey::Enter, "", TEditKey::Other, 0},
        {"Escape", XK_Escape, XK_Escape, 0, "\x1b", TKey::Escape, "", TEditKey::Other, 0},
        {"Tab", XK_Tab, XK_Tab, 0, "\t", TKey::Tab, "", TEditKey::Other, 0},
        {"Shift+Tab as Tab", XK_Tab, XK_Tab, ShiftMask, "\t", TKey::BackTab, "", TEditKey::Other,
         0},
        {"Shift+Tab as left tab", XK_ISO_Left_Tab, XK_Tab, ShiftMask, "", TKey::BackTab, "",
         TEditKey::Other, 0},
        {"Backspace", XK_BackSpace, XK_BackSpace, 0, "\b", TKey::Backspace, "", TEditKey::Other, 0},
        {"keypad Left", XK_KP_Left, XK_KP_Left, 0, "", TKey::Left, "", TEditKey::Other, 0},
        {"Page Down", XK_Page_Down, XK_Page_Down, 0, "", TKey::PageDown, "", TEditKey::Other, 0},
        {"keypad End", XK_KP_End, XK_KP_End, 0, "", TKey::End, "", TEditKey::Other, 0},
        {"a letter", XK_a, XK_a, 0, "a", TKey::Char, "a", TEditKey::Other, 0},
        {"a capital", XK_A, XK_a, ShiftMask, "A", TKey::Char, "A", TEditKey::Other, 0},
        {"a blank", XK_space, XK_space, 0, " ", TKey::Char, " ", TEditKey::Other, 0},
        {"a multi-byte letter", XK_udiaeresis, XK_udiaeresis, 0, "\xc3\xbc", TKey::Char, "\xc3\xbc",
         TEditKey::Other, 0},
        {"Ctrl+Z", XK_z, XK_z, ControlMask, "\x1a", TKey::Unknown, "", TEditKey::Undo, 0},
        {"Ctrl+Shift+Z", XK_Z, XK_z, ControlMask | ShiftMask, "\x1a", TKey::Unknown, "",
         TEditKey::Redo, 0},
        {"Ctrl+Y", XK_y, XK_y, ControlMask, "\x19", TKey::Unknown, "", TEditKey::Redo, 0},
        // A layout where Z sits elsewhere: the unshifted symbol decides.
        {"Ctrl+Z on a layout typing y", XK_y, XK_z, ControlMask, "\x19", TKey::Unknown, "",
         TEditKey::Undo, 0},
        {"Z without Ctrl", XK_z, XK_z, 0, "z", TKey::Char, "z", TEditKey::Other, 0},
        {"Ctrl with a digit types nothing", XK_1, XK_1, ControlMask, "1", TKey::Unknown, "",
         TEditKey::Other, 0},
        {"Alt+O", XK_o, XK_o, Mod1Mask, "o", TKey::Char, "o", TEditKey::Other, 'o'},
        {"Alt+Shift+C", XK_C, XK_c, Mod1Mask | ShiftMask, "C", TKey::Char, "C", TEditKey::Other,
         'c'},
        {"Alt with a digit", XK_1, XK_1, Mod1Mask, "1", TKey::Char, "1", TEditKey::Other, 0},
        {"F1", XK_F1, XK_F1, 0, "", TKey::Unknown, "", TEditKey::Other, 0},
        {"Delete typing DEL", XK_Delete, XK_Delete, 0, "\x7f", TKey::Delete, "", TEditKey::Other,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TKeyPress press = KeyPressOf(c.Sym, c.BaseSym, c.State, c.Typed);
        EXPECT_EQ(press.Key, c.Key);
        EXPECT_EQ(press.Text, c.Text);
        EXPECT_EQ(press.Edit, c.Edit);
        EXPECT_EQ(press.Accelerator, c.Accelerator);
        // Shift mirrors ShiftMask for every key, including Tab, where it also selects BackTab.
        EXPECT_EQ(press.Shift, (c.State & ShiftMask) != 0);
    }
}

} // namespace
} // namespace brindle
