/*
 * Paints the theme looks of controls: switches, buttons, knob and slider faders, caption boxes and
 * a placeholder for a control with no look. Each painter first sizes the rectangle to the style's
 * image when there is one. It then draws the image or the style's procedural colours, places the
 * caption outside the control and grows the painted rectangle by it. The result reports the hit
 * and painted rectangles. Fader film-strip frames are cut into the shared scratch image while
 * ThemeLock is held.
 */
#include "editor/ThemePaint.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>

namespace brindle {
namespace {

// Under the default rounding mode, halves go to the even integer: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double X) {
    return int(std::nearbyint(X));
}

// Draws one style's look: its image at the rectangle's top-left, or its colours when it has no
// image (or paints procedurally).
void PaintLook(const TSPThemeControlStyle& Style, TSurface& Surface, const TRect& R) {
    // A procedural style with an image still paints with its colours; the image then only fixes
    // the size (see PaintButton).
    if (Style.HasBitmap() && !Style.Procedural)
        Style.DrawBitmap(Surface, R.Left, R.Top);
    else
        Style.PaintStyle(Surface, R);
}

void SizeToBitmap(const TSPThemeControlStyle& Style, TRect& R) {
    if (!Style.HasBitmap())
        return;
    // The image's size replaces the rectangle's own, keeping the top-left corner.
    R.Right = R.Left + Style.Bitmap.Width();
    R.Bottom = R.Top + Style.Bitmap.Height();
}

// Caption next to the control in the primary style's font and colour; the painted rectangle
// grows by it.
void PlaceCaption(const TSPThemeControlStyle& Style, TSurface& Surface, const TRect& Around,
                  std::string_view Caption, TRect& Painted, TAlignment Align = {}) {
    if (Caption.empty())
        return;
    Surface.SelectFont(Style.Font);
    Surface.SetTextColor(Style.Font.Color);
    TRect r = Around;
    // An alignment of 3 falls back to the style's own alignment.
    PlaceText(Surface, r, false, Align.H != 3 ? Align.H : Style.HAlign,
              Align.V != 3 ? Align.V : Style.VAlign, Caption);
    Painted.Grow(r);
}

} // namespace

void PlaceText(TSurface& Surface, TRect& R, bool Inside, int HAlign, int VAlign,
               std::string_view Text) {
    if (Text.empty())
        return;
    int tw = 0, th = 0;
    Surface.MeasureText(Text, tw, th);
    const int w = R.Width(), h = R.Height();
    int x = 0, y = 0;
    if (Inside) {
        // Inside, characters are dropped from the end until the text fits or only one is left;
        // e.g. a 52-pixel text in a 40-pixel box loses characters one at a time, measured again
        // after each.
        while (tw > 0 && tw > w && Text.size() >= 2) {
            Text.remove_suffix(1);
            Surface.MeasureText(Text, tw, th);
        }
        // Inside: 0 is left or top, 2 is right or bottom, anything else is centred.
        x = HAlign == 0 ? R.Left : HAlign == 2 ? R.Right - tw : R.Left + (w - tw) / 2;
        y = VAlign == 0 ? R.Top : VAlign == 2 ? R.Bottom - th : RoundEven(R.Top + (h - th) / 2.0);
    } else {
        // Outside: 1 centres horizontally over R, 0 puts the text left of R with a 2-pixel gap,
        // anything else puts it right of R; vertically, 0 is above, 2 is below and anything else
        // is centred.
        x = HAlign == 1 ? R.Left + (w - tw) / 2 : HAlign == 0 ? R.Left - tw - 2 : R.Right + 2;
        y = VAlign == 0 ? R.Top - th : VAlign == 2 ? R.Bottom : R.Top + (h - th) / 2;
    }
    Surface.DrawText(x, y, Text);
    // R grows to cover the text, so callers learn the area the text took.
    R.Grow({x, y, x + tw, y + th});
}

void PaintCaptionBox(const TSPThemeControl& Control, TSurface& Surface, TRect& R,
                     std::string_view Caption) {
    if (Caption.empty())
        return;
    const TSPThemeControlStyle& S = Control.SecondaryStyle;
    Surface.SelectFont(S.Font);
    Surface.SetTextColor(S.Font.Color);
    int tw = 0, th = 0;
    Surface.MeasureText(Caption, tw, th);
    // The box sits 1 pixel inside R and is sized to the text plus borders; e.g. a 30×12 text with
    // border 1 gives a 40×16 box, which is centred 10 pixels in from the edges of a 60-pixel-wide
    // area.
    const TRect r = R.Inflated(-1);
    const int b = S.BorderWidth;
    const int bw = tw + 2 * b + 8, bh = th + 2 * b + 2;
    const int left = S.HAlign == 0   ? r.Left
                     : S.HAlign == 2 ? r.Right - bw
                                     : r.Left + (r.Width() - bw) / 2;
    const int top = S.VAlign == 0   ? r.Top
                    : S.VAlign == 2 ? r.Bottom - bh
                                    : r.Top + (r.Height() - bh) / 2;
    const TRect box{left, top, left + bw, top + bh};
    S.PaintStyle(Surface, box);
    R.Grow(box);
    Surface.DrawText(box.Left + (bw - tw) / 2, box.Top + (bh - th) / 2, Caption);
}

void PaintFrameOnly(const TSPThemeControl& Control, TSurface& Surface, const TRect& R) {
    const TSPThemeControlStyle& P = Control.PrimaryStyle;
    P.PaintFrame(Surface, R, P.LightColor, P.DarkColor);
}

TPaintResult PaintSwitch(const TSPThemeControl& Control, TSurface& Surface, TRect& R, bool Off,
                         std::string_view Caption, TAlignment CaptionAlign) {
    const TSPThemeControlStyle& P = Control.PrimaryStyle;
    Surface.SelectFont(P.Font);
    SizeToBitmap(P, R);
    TPaintResult result{{0, 0, R.Width(), R.Height()}, R};
    // Unlike PaintLook, the Procedural flag is not consulted: an image always wins.
    const TSPThemeControlStyle& look = Off ? P : Control.SecondaryStyle;
    if (look.HasBitmap())
        look.DrawBitmap(Surface, R.Left, R.Top);
    else
        look.PaintStyle(Surface, R);
    PlaceCaption(P, Surface, R, Caption, result.Painted, CaptionAlign);
    return result;
}

TPaintResult PaintButton(const TSPThemeControl& Control, TSurface& Surface, TRect& R, bool On,
                         std::string_view Caption, std::string_view Text, TAlignment CaptionAlign) {
    const TSPThemeControlStyle& P = Control.PrimaryStyle;
    const TSPThemeControlStyle& S = Control.SecondaryStyle;
    Surface.SelectFont(P.Font);
    // The rectangle takes the primary image's size even when the on look is the secondary one.
    SizeToBitmap(P, R); // also for a procedural look: the skin image keeps the size
    PaintLook(On ? S : P, Surface, R);
    TPaintResult result{TRect{}, R};
    PlaceCaption(P, Surface, R, Caption, result.Painted, CaptionAlign);
    if (!Text.empty()) {
        Surface.SelectFont(S.Font);
        // The inner text uses the secondary font in both states, and its colour marks the state.
        Surface.SetTextColor(On ? S.Font.Color : S.OffTextColor);
        TRect inner = R;
        PlaceText(Surface, inner, true, S.HAlign, S.VAlign, Text);
    }
    return result;
}

TRect SliderHandle(const TRect& Track, bool Horizontal, double V) {
    if (Horizontal) {
        // Horizontal: a 10×10 handle whose left edge sits at fraction V of the width, centred
        // vertically.
        const int left = Track.Left + RoundEven(Track.Width() * V);
        const int top = Track.Top + (Track.Height() - 10) / 2;
        return {left, top, left + 10, top + 10};
    }
    // Vertical: the handle is a twelfth of the track high and runs from Bottom−h at V=0 up to Top
    // at V=1; e.g. Top 0, Bottom 120 and V 0.5 give h 10 and a handle from 55 to 65.
    const int h = Track.Height() / 12;
    int top = (Track.Bottom - h) - RoundEven((Track.Bottom - h - Track.Top) * V);
    top = std::max(top, Track.Top - 2);
    int bottom = top + h;
    if (bottom > Track.Bottom) {
        top -= bottom - Track.Bottom;
        bottom = Track.Bottom;
    }
    // The handle reaches 2 pixels past the track on each side.
    return {Track.Left - 2, top, Track.Right + 2, bottom};
}

TPaintResult PaintFader(const TSPThemeFader& Control, TSurface& Surface, TRect& R, double V,
                        std::string_view ValueText, std::string_view Caption,
                        TAlignment CaptionAlign) {
    const TSPThemeControlStyle& P = Control.PrimaryStyle;
    const TSPThemeControlStyle& S = Control.SecondaryStyle;
    TPaintResult result{TRect{}, R};
    bool pointer = false;
    if (P.HasBitmap() && P.FrameCount >= 2) {
        // A film strip of two or more frames is drawn one frame at a time, chosen from V; the
        // control takes the frame's size.
        const TRect frame = P.FrameRect(FilmStripFrame(P.FrameCount, V));
        R.Right = R.Left + frame.Width();
        R.Bottom = R.Top + frame.Height();
        {
            // ScratchBitmap is shared, so cutting and drawing the frame happen under ThemeLock.
            std::lock_guard lock(ThemeLock());
            TImage& scratch = ScratchBitmap();
            scratch = P.Bitmap.Cut(frame);
            if (P.Transparent)
                scratch = scratch.KeyedByBottomLeft(); // this frame's own corner colour
            Surface.DrawImage(scratch, R.Left, R.Top);
        }
        if (Control.IsSlider)
            result.Hit = TRect::None();
    } else if (P.HasBitmap()) {
        SizeToBitmap(P, R);
        P.DrawBitmap(Surface, R.Left, R.Top);
        if (Control.IsSlider) {
            result.Hit = SliderHandle(R, Control.Horizontal, V);
            if (!S.HasBitmap())
                S.PaintStyle(Surface, result.Hit);
        } else {
            pointer = true;
        }
    } else if (Control.IsSlider) {
        P.PaintStyle(Surface, R);
        result.Hit = SliderHandle(R, Control.Horizontal, V);
        S.PaintStyle(Surface, result.Hit);
    } else {
        // A knob without an image is drawn as two nested ellipses, dark outside and light inside.
        Surface.Ellipse(R.Inflated(1), P.DarkColor, P.FillColor);
        Surface.Ellipse(R, P.LightColor, P.FillColor);
        pointer = true;
    }
    if (pointer && Control.PointerStyle != 2) {
        // The pointer sweeps 300 degrees: V 0 points at −150°, V 0.5 straight up and V 1 at +150°,
        // with its tip at 40% of the size from the centre.
        const double theta = (300.0 * V - 150.0) * std::numbers::pi / 180.0;
        const int cx = R.Left + R.Width() / 2, cy = R.Top + R.Height() / 2;
        const int tipX = RoundEven(cx + 0.4 * R.Width() * std::sin(theta));
        const int tipY = RoundEven(cy - 0.4 * R.Height() * std::cos(theta));
        // PointerStyle 2 draws no pointer, 1 draws a line and any other value draws a 3-pixel dot.
        if (Control.PointerStyle == 1)
            Surface.Line(cx, cy, tipX, tipY, Control.PointerColor, Control.PointerWidth);
        else
            Surface.Ellipse({tipX, tipY, tipX + 3, tipY + 3}, Control.PointerColor,
                            Control.PointerColor);
    }
    result.Painted = R;
    const TRect r = R.Inflated(1);
    // The caption uses the primary style and the value text the secondary one, both placed around
    // R grown by 1.
    PlaceCaption(P, Surface, r, Caption, result.Painted, CaptionAlign);
    PlaceCaption(S, Surface, r, ValueText, result.Painted);
    return result;
}

void PaintPlaceholder(TSurface& Surface, const TRect& R) {
    // Shown when a control has no theme look: a white box with a black frame and a fixed label.
    Surface.FillRect(R, {255, 255, 255});
    Surface.FrameRect(R, {0, 0, 0});
    Surface.SelectFont(TFont{"Arial", 8, 0, {0, 0, 0}});
    Surface.SetTextColor({0, 0, 0});
    Surface.DrawText(R.Left + 2, R.Top + 2, "No Theme Control");
}

} // namespace brindle
