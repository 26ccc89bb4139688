#pragma once
// What the theme painting tests share: the default theme's knobs and a canvas filled with a
// colour no theme uses.

#include "editor/ThemePaint.h"

namespace brindle {

constexpr TColor kMagenta{255, 0, 255};
constexpr TColor kKey{59, 59, 59};

inline const TSPThemeControl* Entry(int Theme, TThemeList List, int Index) {
    return StyleAt(Themes().At(Theme)->List(List), Index);
}

inline const TSPThemeFader& Knob(int Index) {
    return static_cast<const TSPThemeFader&>(*Entry(1, TThemeList::Knobs, Index));
}

struct TCanvas {
    TImage Image{200, 120};
    TSurface Surface{Image};
    TCanvas() { Surface.FillRect({0, 0, 200, 120}, kMagenta); }
};

} // namespace brindle
