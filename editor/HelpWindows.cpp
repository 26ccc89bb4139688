/*
 * Builds two small modal tool windows on TModalWindow. The quick help window shows fixed usage
 * text in a memo under a button that calls the supplied callback, and it closes only when that
 * callback reports success. The parameter details window lays out labels from one
 * TParameterDetails and lists its mapped controllers in a list box. Every widget is placed at
 * fixed client coordinates and is owned by the window. The pointers kept in the fields refer to
 * those owned widgets.
 */
#include "editor/HelpWindows.h"

namespace brindle {

namespace {

// Keeps at most Length bytes, and shorter text comes back unchanged. Callers cut the whole label
// text, prefix included: "Parameter Name: " is 16 bytes, so with Length 40 only the first 24 bytes
// of the name remain.
std::string Cut(std::string Text, std::size_t Length) {
    if (Text.size() > Length)
        Text.resize(Length);
    return Text;
}

} // namespace

// Each entry is at least one memo line, and an empty entry gives a blank line that separates
// paragraphs.
std::vector<std::string> TQuickHelpForm::HelpLines() {
    return {
        "All knobs and value faders can be adjusted by selecting the control ",
        "and moving the mouse up or down. To fine tune a control, left click ",
        "to increment the value and right click to decrement the value. Other ",
        "controls like switches and popup selectors just let you pick a value ",
        "or turn a value on or off.",
        "",
        "Most parameters for things like volume and amounts use a DB log ",
        "scaled value, which means that there is a fine degree of control ",
        "between 0 and 1, and a not so fine amount for greater values. For ",
        "volumes a value of 1 indicates a level of 0 Db and a value of 0 is ",
        "-60 Db. Consult the manual for more details.",
        "",
        "Fine tune a value also by holding down SHIFT as you move the ",
        "mouse up or down.",
        "",
        "Use the EC parameter to control envelope continue level if the",
        "attack portion of notes is making to many clicks.",
        "",
        "To control how MIDI controllers are affected by program change,",
        "see the menu on the button labelled \"Menu\". Then click the",
        "\"MIDI CC Reset Mode\" item. ",
        "",
        "How MIDI controllers are used for all the presets in the current",
        "bank can be edited and controlled by clicking the \"Controllers\"",
        "menu item in the menu on the menu button.",
        "",
        "",
    };
}

TQuickHelpForm::TQuickHelpForm(std::function<bool()> OpenWebsite)
    : TModalWindow("Quick Help", 410, 394) {
    ToolWindow = true;
    AlwaysOnTop = true;
    QuickButton1 = &AddButton({8, 8, 8 + 393, 8 + 26}, "See internet for more info and updates...");
    QuickButton1->Font = DialogFont(true);
    // OpenWebsite is captured by value, so the handler keeps its own copy. When it is empty or
    // returns false, the window stays open so the user can read the text anyway.
    QuickButton1->OnClick = [this, OpenWebsite] {
        if (OpenWebsite && OpenWebsite())
            Close(kResultOK);
    };
    QuickLabel1 = &AddLabel({8, 40, 401, 56}, "How to use the controls...");
    QuickMemo1 = &Add<TMemo>({8, 60, 8 + 393, 60 + 325});
    // The memo wraps to its own width, so its text is set only after Add has placed it.
    QuickMemo1->SetLines(HelpLines());
}

TParameterDetailsDlg::TParameterDetailsDlg(const TParameterDetails& Details)
    : TModalWindow("Parameter Details", 360, 298) {
    ToolWindow = true;
    lblName = &AddLabel({8, 6, 352, 20}, Cut("Parameter Name: " + Details.Name, 40));
    lblGUiCaption = &AddLabel({8, 22, 352, 36}, Cut("GUI Caption: " + Details.Caption, 45));
    lblIndex = &AddLabel({8, 37, 352, 51}, "Parameter Index: " + std::to_string(Details.Index));
    // Beyond the name and the caption: the range, the step, the default and the value now.
    lblRange = &AddLabel({8, 53, 352, 67},
                         "Range: " + Details.Lowest + " to " + Details.Highest +
                             (Details.Steps.empty() ? "" : " in " + Details.Steps + " steps"));
    // Default and current values share one line, set apart by four spaces.
    lblValues = &AddLabel({8, 69, 352, 83},
                          "Default: " + Details.Default + "    Now: " + Details.Current);
    // "Details: " takes 9 of the 105 bytes, which leaves 96 for the description. The 69-pixel-high
    // word-wrapped label then drops any wrapped line that would not fit.
    lblDetails = &AddLabel({8, 85, 8 + 345, 85 + 69}, Cut("Details: " + Details.Description, 105));
    lblDetails->WordWrap = true;
    // This heading is never changed later, so no pointer to it is kept.
    AddLabel({8, 160, 352, 176}, "Controllers mapped to this parameter");
    lbMapped = &Add<TListBox>({8, 181, 8 + 345, 181 + 108});
    // Each Mapped entry becomes one selectable row.
    lbMapped->SetLines(Details.Mapped);
}

} // namespace brindle
