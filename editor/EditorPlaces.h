#pragma once
// The editor layout's own table: every panel of the editor and every parameter control on it,
// with its place, kind, caption and parameter name. Plain data: the editor builds its control
// tree from it, and the build generates the control lists of the help pages from it
// (tools/helppages), so a page's help lists exactly the controls the page has.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Notebook groups of the unit pages and of the FX Out page's two sub-pages.
inline constexpr int kUnitPageGroup = 10;
inline constexpr int kFxOutPageGroup = 19;

namespace layout {

// Panel numbers, in the order the tree is built.
enum TPanelNumber : int {
    kBody,
    kTopBar,
    kEffectBar,
    kReverbPage,
    kChorusPage,
    kDistortionPage,
    kXFilterPage,
    kDelayPage,
    kPhaserPage,
    kEQPage,
    kFxOutPage,
    kFxSubPage,
    kFxModSubPage,
    kLimiterPanel,
    kOutFilterPanel,
    kPanelCount
};

struct TPanelPlace {
    int Number, Parent, Left, Top, Width, Height;
    const char* Caption;
    int Style, Group, Page;
    const char* HelpPage; // the help page (file name without ".html") listing its controls
};

// Control codes of the layout table: kind, style and whether the press opens the choice list.
enum TCode : int { K1, K2, S, B0, B1, M0, M1 };

// A control place with its own texts (the repeated rows build their names).
struct TPlace {
    int Panel, Top, Left;
    TCode Code;
    char Align;
    std::string Caption, Name;
};

// Every panel but the body, parents before their children.
std::span<const TPanelPlace> PanelPlaces();
// Every parameter control: the fixed rows, then the repeated ones (filter banks, knob rows,
// LFOs, the modulation matrix), in the order the table lists them.
std::vector<TPlace> ControlPlaces();
// The help page listing the controls of panel Number ("" for the body).
std::string_view HelpPageOf(int Number);

} // namespace layout
} // namespace brindle
