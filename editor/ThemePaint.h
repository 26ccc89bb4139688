#pragma once
// Painting of whole controls from a theme control: text placement, caption box, frame, switch,
// button or value box, knob or slider, and the placeholder for a control without a theme
// control. Each routine reports the rectangles the control occupies: its own rectangle (which
// takes the size of the skin image), the hit rectangle of a slider handle or switch image, and
// the painted rectangle that covers the control with its captions.

#include "editor/Surface.h"
#include "editor/Theme.h"

#include <cstdint>
#include <string_view>

namespace brindle {

// Places Text inside R (Inside) or next to it, by the alignment codes, in the selected font and
// text colour; R grows to include the text. An empty text draws nothing.
void PlaceText(TSurface& Surface, TRect& R, bool Inside, int HAlign, int VAlign,
               std::string_view Text);

// Caption box of a panel, sized to the caption and placed by the secondary style's alignment;
// R grows by the box.
void PaintCaptionBox(const TSPThemeControl& Control, TSurface& Surface, TRect& R,
                     std::string_view Caption);
void PaintFrameOnly(const TSPThemeControl& Control, TSurface& Surface, const TRect& R);

// A control's override of the primary style's caption alignment; 3 keeps the style's own.
struct TAlignment {
    std::uint8_t H = 3, V = 3;
};

struct TPaintResult {
    TRect Hit;     // relative to the control for switches; surface pixels for slider handles
    TRect Painted; // the control with its captions
};

TPaintResult PaintSwitch(const TSPThemeControl& Control, TSurface& Surface, TRect& R, bool Off,
                         std::string_view Caption, TAlignment CaptionAlign = {});
TPaintResult PaintButton(const TSPThemeControl& Control, TSurface& Surface, TRect& R, bool On,
                         std::string_view Caption, std::string_view Text,
                         TAlignment CaptionAlign = {});
TPaintResult PaintFader(const TSPThemeFader& Control, TSurface& Surface, TRect& R, double V,
                        std::string_view ValueText, std::string_view Caption,
                        TAlignment CaptionAlign = {});
void PaintPlaceholder(TSurface& Surface, const TRect& R);

// Handle rectangle of a slider without a film strip at value V.
TRect SliderHandle(const TRect& Track, bool Horizontal, double V);

} // namespace brindle
