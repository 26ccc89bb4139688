#pragma once
// The small controls of the editor's top bar beside "Menu...": the program selector (the current
// program's number and name; a click opens the programs as a menu, the wheel steps them) and the
// command buttons (undo, redo, A, B), greyed while their command has nothing to do. They paint
// on the dynamic layer, so a change of their text or state repaints them alone, at any size the
// layout gives them, with the colours of the theme's buttons. User-interface thread.

#include "editor/ThemeGUI.h"

#include <functional>
#include <string>

namespace brindle {

class TTopBarButton : public TSPThemeGUIButton {
public:
    TTopBarButton(TSPThemeGUIPanel* Parent, int Left, int Top, int Width, int Height);
    void Paint(TSurface& Surface) override;
    void Click(TMouseButton Button) override;

    // Whether the command can run now (greyed otherwise) and whether it shows pressed (the
    // state shown by an A/B button). None: enabled, up.
    std::function<bool()> IsEnabled;
    std::function<bool()> IsDown;
    bool Enabled() const { return !IsEnabled || IsEnabled(); }

protected:
    // The text inside the face: centred, or from the left (the program selector).
    bool TextFromLeft = false;
};

// Opens the popup menu OnFillMenu fills below the box; Wheel steps by whole programs.
class TProgramSelector : public TTopBarButton {
public:
    TProgramSelector(TSPThemeGUIPanel* Parent, int Left, int Top, int Width, int Height);
    void Click(TMouseButton Button) override;

    std::function<void(TMenuItem& Menu)> OnFillMenu;
    // Delta > 0: wheel towards the user (the next program).
    std::function<void(int Delta)> OnWheel;
};

} // namespace brindle
