#pragma once
// A menu as data: items with a caption, a tag, a check mark, a hint, a column break, an enabled
// flag and an action, nested in submenus. Plug-in layers fill it; the editor shows it as a popup
// window; tests find and choose items directly. User-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct TMenuItem {
    std::string Caption; // "-" makes a separator
    std::int32_t Tag = 0;
    bool Checked = false;
    bool Enabled = true;
    std::string Hint;
    bool NewColumn = false;
    std::function<void(TMenuItem&)> Action; // none for submenu headers and separators
    std::vector<std::unique_ptr<TMenuItem>> Items;

    TMenuItem& Add(std::string ItemCaption, std::int32_t ItemTag = 0) {
        Items.push_back(std::make_unique<TMenuItem>());
        Items.back()->Caption = std::move(ItemCaption);
        Items.back()->Tag = ItemTag;
        return *Items.back();
    }
    // An item that runs Run when chosen.
    TMenuItem& Add(std::string ItemCaption, std::function<void()> Run, std::int32_t ItemTag = 0) {
        TMenuItem& item = Add(std::move(ItemCaption), ItemTag);
        item.Action = [Run = std::move(Run)](TMenuItem&) { Run(); };
        return item;
    }
    TMenuItem& AddSeparator() { return Add("-"); }
    bool IsSeparator() const { return Caption == "-"; }
    void Clear() { Items.clear(); }
    int Count() const { return int(Items.size()); }
    bool Empty() const { return Items.empty(); }
    TMenuItem& Last() { return *Items.back(); }
    // The direct child with that caption, or null.
    TMenuItem* Child(std::string_view ItemCaption) const {
        for (const auto& item : Items)
            if (item->Caption == ItemCaption)
                return item.get();
        return nullptr;
    }
    // Follows captions down the tree ("Theme", "Global", "Gray"); null when one is missing.
    TMenuItem* Path(std::initializer_list<std::string_view> Captions) {
        TMenuItem* item = this;
        for (std::string_view caption : Captions)
            if (!(item = item->Child(caption)))
                return nullptr;
        return item;
    }
    // Runs the item's action when it has one and is enabled.
    void Choose() {
        if (Action && Enabled)
            Action(*this);
    }
};

} // namespace brindle
