#pragma once
// The menu model the editor's choice lists and popup buttons fill: items with a caption, a tag,
// a check mark, a hint, a column break and an action, nested in submenus. The window layer shows
// it as a popup window; tests choose items directly.

#include "editor/Surface.h"
#include "framework/MenuItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brindle {

// The one popup menu of an editor body.
class TPopupMenu {
public:
    TMenuItem Root;
    std::int32_t Tag = 0;
    bool Shown = false;
    int ScreenX = 0, ScreenY = 0; // top-left corner on the screen

    void Recreate() {
        Root = TMenuItem();
        Tag = 0;
        Shown = false;
    }
    void Popup(int X, int Y) { ScreenX = X, ScreenY = Y, Shown = true; }
    // Runs the action of an item of the shown menu and closes it.
    void Choose(TMenuItem& Item) {
        Shown = false;
        Item.Choose();
    }
    // The first item (searching submenus too) with that tag, or null.
    TMenuItem* FindTag(std::int32_t ItemTag) { return Find(Root, ItemTag); }

private:
    static TMenuItem* Find(TMenuItem& Parent, std::int32_t ItemTag) {
        for (auto& item : Parent.Items) {
            if (item->Tag == ItemTag && item->Action)
                return item.get();
            if (TMenuItem* inner = Find(*item, ItemTag))
                return inner;
        }
        return nullptr;
    }
};

// The list picker of a choice list: entries in a borderless window 286 pixels high that starts
// at the control's top-left corner and moves up, then left, in steps of 4 pixels until it fits
// the screen.
class TListPicker {
public:
    static constexpr int kHeight = 286;
    static constexpr int kWidth = 160;
    static constexpr int kStep = 4;

    std::vector<std::string> Entries;
    std::vector<int> Tags; // the choice index of each entry
    int Selected = 0;
    bool Shown = false;
    TRect Bounds{};
    std::function<void(int Tag)> OnConfirm;

    void Show(int X, int Y, const TRect& Screen) {
        Bounds = {X, Y, X + kWidth, Y + kHeight};
        while (Bounds.Bottom > Screen.Bottom && Bounds.Top - kStep >= Screen.Top)
            Bounds = Bounds.Offset(0, -kStep);
        while (Bounds.Right > Screen.Right && Bounds.Left - kStep >= Screen.Left)
            Bounds = Bounds.Offset(-kStep, 0);
        Shown = true;
    }
    void Confirm(int Index) {
        Shown = false;
        if (OnConfirm && Index >= 0 && Index < int(Tags.size()))
            OnConfirm(Tags[std::size_t(Index)]);
    }
};

} // namespace brindle
