// The plug-in layer's part of the plug-in menu: clearing every sub-preset and arming MIDI learn.

#include "framework/UserInterface.h"
#include "host/PluginX.h"

namespace brindle {

namespace {

// Caption and tag of one "Pick MIDI" item; ArmLearn turns the tag into LearnKind.
struct TLearnItem {
    const char* Caption;
    std::int32_t Tag;
};

// Tags as LearnKind reads them: 176 controller, 20 RPN, 21 NRPN, 1 parameter details; 0 only shows
// the help text and arms nothing.
constexpr TLearnItem kLearnItems[] = {{"Pick Controller", 176},
                                      {"Pick RPN", 20},
                                      {"Pick NRPN", 21},
                                      {"Pick Info", 1},
                                      {"Whats this?", 0}};

constexpr const char* kLearnHelp = "Allows mapping of MIDI controller to parameter by clicking "
                                   "on any visible control...";

} // namespace

void TDSPPLuginX::BuildMenu(TMenuItem& Root, bool LeftButton) {
    if (HasEditorPanel) {
        // The separator only divides these items from ones already in the root, so an empty root
        // gets no leading separator.
        if (!Root.Empty())
            Root.AddSeparator();
        // Offered only when the instance defines at least one sub-preset group, and the clear
        // waits for the user's confirmation.
        if (!SubPresets.Groups().empty())
            Root.Add("Clear All Sub Presets", [this] {
                if (UserInterface().Confirm("Clear all sub-presets?"))
                    SubPresets.ClearAllGroups();
            });
        TMenuItem& pick = Root.Add("Pick MIDI");
        for (const TLearnItem& learn : kLearnItems)
            pick.Add(learn.Caption, learn.Tag).Action = [this](TMenuItem& Item) { ArmLearn(Item); };
    }
    // The framework's items follow the plug-in layer's own, with or without an editor panel.
    TDSPVSTBase::BuildMenu(Root, LeftButton);
}

void TDSPPLuginX::ArmLearn(TMenuItem& Item) {
    if (!HasEditorPanel || !EditorWindowOpen())
        return;
    if (Item.Tag == 0) {
        UserInterface().ShowMessage(kLearnHelp);
        return;
    }
    // Every tag in kLearnItems is at most 176, so it fits the byte.
    LearnKind = std::uint8_t(Item.Tag);
    SetLearnArmed(true);
}

} // namespace brindle
