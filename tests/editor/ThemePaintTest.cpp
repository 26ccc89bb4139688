// Painting of controls from the theme: reported rectangles, film-strip frames and colour keys
// checked on pixels, text placement, slider handles and the colour-only looks.

#include "editor/ThemePaintFixture.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brindle {
namespace {

// Every pixel of the painted frame is the strip's pixel, or the background where the strip has
// the key colour.
void ExpectFrameDrawn(const TImage& Painted, int X, int Y, const TImage& Strip, int Frame,
                      int Size) {
    int keyed = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const TColor source = Strip.PixelAt(Frame * Size + x, y);
            const TColor shown = Painted.PixelAt(X + x, Y + y);
            if (source == kKey) {
                ++keyed;
                ASSERT_EQ(shown, kMagenta) << x << "," << y;
            } else {
                ASSERT_EQ(shown, source) << x << "," << y;
            }
        }
    EXPECT_GT(keyed, 4); // at least the corners
}

TEST(ThemePaintTest, KnobPaintsTheFrameOfItsValueWithTheCornersKeyedOut) {
    const TImage strip = DecodeGif(FindResource("SPTHEMESILVER_KNOBDEFAULTSMALL"));
    ASSERT_EQ(strip.Width(), 864);
    const struct {
        double V;
        int Frame;
    } cases[] = {{0.0, 0}, {0.5, 24}, {1.0, 47}, {0.51, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.V);
        TCanvas canvas;
        TRect r{40, 40, 41, 41};
        PaintFader(Knob(0), canvas.Surface, r, c.V, {}, {});
        EXPECT_EQ(r, (TRect{40, 40, 58, 58})); // an 864-pixel strip has 18-pixel frames
        ExpectFrameDrawn(canvas.Image, 40, 40, strip, c.Frame, 18);
    }
    // The first and last frames differ, so the frame choice shows in the pixels.
    int differing = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            differing += strip.PixelAt(x, y) != strip.PixelAt(47 * 18 + x, y);
    EXPECT_GT(differing, 20);
}

TEST(ThemePaintTest, DefaultKnobTakesItsImageSizeWithCaptionAboveAndValueBelow) {
    TCanvas canvas;
    TRect r{60, 40, 160, 100};
    const TPaintResult result = PaintFader(Knob(1), canvas.Surface, r, 0.3, "0.30", "Gain");
    EXPECT_EQ(r, (TRect{60, 40, 90, 70}));
    int tw = 0, th = 0;
    canvas.Surface.SelectFont(Knob(1).PrimaryStyle.Font);
    canvas.Surface.MeasureText("Gain", tw, th);
    int vw = 0, vh = 0;
    canvas.Surface.SelectFont(Knob(1).SecondaryStyle.Font);
    canvas.Surface.MeasureText("0.30", vw, vh);
    // Caption centred above the inflated rectangle, value text centred below it.
    EXPECT_EQ(result.Painted.Top, 39 - th);
    EXPECT_EQ(result.Painted.Bottom, 71 + vh);
    // The texts are placed around the knob's rectangle inflated by one pixel, which the painted
    // rectangle then covers too.
    EXPECT_EQ(result.Painted.Left, std::min(59, 59 + (32 - std::max(tw, vw)) / 2));
}

TEST(ThemePaintTest, KnobWithoutImagePointsByTheValue) {
    TSPThemeFader knob; // knob defaults, no image
    knob.IsSlider = false;
    knob.PointerColor = {255, 255, 255};
    knob.PointerWidth = 2;
    const struct {
        double V;
        int DX, DY; // direction of the tip from the centre
    } cases[] = {{0.5, 0, -1}, {0.0, -1, 1}, {1.0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.V);
        TCanvas canvas;
        TRect r{50, 30, 90, 70};
        PaintFader(knob, canvas.Surface, r, c.V, {}, {});
        EXPECT_EQ(r, (TRect{50, 30, 90, 70})); // no image: the rectangle stays
        // A point 2/3 of the way to the tip carries the pointer colour (antialiased on slants).
        const double theta = (300.0 * c.V - 150.0) * 3.14159265358979 / 180.0;
        const int x = int(std::lround(70 + 0.27 * 40 * std::sin(theta)));
        const int y = int(std::lround(50 - 0.27 * 40 * std::cos(theta)));
        EXPECT_GT(canvas.Image.PixelAt(x, y).R, 170);
        // The opposite side is knob fill.
        EXPECT_EQ(canvas.Image.PixelAt(140 - x, 100 - y), knob.PrimaryStyle.FillColor);
    }
}

TEST(ThemePaintTest, ProceduralValueBoxKeepsItsSkinSize) {
    for (int theme = 0; theme < 5; ++theme) {
        TCanvas canvas;
        TRect r{10, 10, 100, 100};
        PaintButton(*Entry(theme, TThemeList::ValueEdits, 0), canvas.Surface, r, false, {}, "12");
        EXPECT_EQ(r, (TRect{10, 10, 56, 22})) << theme; // "Small ValueEdit" is 46x12
        if (theme > 0) { // painted from its gradient: the top line is the fill, scaled by 1
            // for a positive gradient and by 1 - |g| / 100 for a negative one
            const TSPThemeControlStyle& P = Entry(theme, TThemeList::ValueEdits, 0)->PrimaryStyle;
            const float top = P.Gradient > 0 ? 1.0f : 1.0f + P.Gradient / 100.0f;
            EXPECT_EQ(canvas.Image.PixelAt(30, 10), ScaleColor(P.FillColor, top));
        }
    }
}

TEST(ThemePaintTest, InsideTextLosesCharactersUntilItFits) {
    TCanvas canvas;
    canvas.Surface.SelectFont({"Arial", 8});
    TRect r{10, 10, 30, 30};
    PlaceText(canvas.Surface, r, true, 0, 0, "Eleven char");
    EXPECT_LE(r.Width(), 20);
    TRect tiny{10, 10, 11, 30}; // never below one character
    PlaceText(canvas.Surface, tiny, true, 0, 0, "Eleven char");
    int w = 0, h = 0;
    canvas.Surface.MeasureText("E", w, h);
    EXPECT_EQ(tiny.Right, 10 + w);
    TRect empty{10, 10, 30, 30};
    PlaceText(canvas.Surface, empty, true, 0, 0, "");
    EXPECT_EQ(empty, (TRect{10, 10, 30, 30}));
}

TEST(ThemePaintTest, TextPlacementByAlignment) {
    TCanvas canvas;
    canvas.Surface.SelectFont({"Arial", 8});
    int tw = 0, th = 0;
    canvas.Surface.MeasureText("Caption", tw, th);
    const TRect control{80, 50, 110, 70};
    const struct {
        bool Inside;
        int H, V;
        TRect Text;
    } cases[] = {
        {false, 0, 1, {80 - tw - 2, 50 + (20 - th) / 2, 78, 50 + (20 - th) / 2 + th}},
        {false, 2, 1, {112, 50 + (20 - th) / 2, 112 + tw, 50 + (20 - th) / 2 + th}},
        {false, 1, 0, {80 + (30 - tw) / 2, 50 - th, 80 + (30 - tw) / 2 + tw, 50}},
        {false, 1, 2, {80 + (30 - tw) / 2, 70, 80 + (30 - tw) / 2 + tw, 70 + th}},
    };
    for (const auto& c : cases) {
        TRect r = control;
        PlaceText(canvas.Surface, r, c.Inside, c.H, c.V, "Caption");
        TRect expected = control;
        expected.Grow(c.Text);
        EXPECT_EQ(r, expected) << c.H << " " << c.V;
    }
    // Inside, right and bottom alignment put the text flush with the edges.
    TRect wide{0, 0, 150, 40};
    PlaceText(canvas.Surface, wide, true, 2, 2, "Caption");
    EXPECT_EQ(wide, (TRect{0, 0, 150, 40}));
}

TEST(ThemePaintTest, SliderHandles) {
    const TRect horizontal{10, 10, 110, 18};
    EXPECT_EQ(SliderHandle(horizontal, true, 0.0), (TRect{10, 9, 20, 19}));
    EXPECT_EQ(SliderHandle(horizontal, true, 1.0), (TRect{110, 9, 120, 19}));
    const TRect vertical{20, 10, 30, 130};
    for (double v : {0.0, 0.25, 0.5, 1.0}) {
        const TRect handle = SliderHandle(vertical, false, v);
        EXPECT_EQ(handle.Height(), 10);
        EXPECT_GE(handle.Top, 10);
        EXPECT_LE(handle.Bottom, 130);
        EXPECT_EQ(handle.Left, 18);
        EXPECT_EQ(handle.Right, 32);
    }
    EXPECT_EQ(SliderHandle(vertical, false, 0.0).Bottom, 130);
    EXPECT_EQ(SliderHandle(vertical, false, 1.0).Top, 10);
}

TEST(ThemePaintTest, SliderWithoutImagePaintsTrackAndHandle) {
    const auto& slider = static_cast<const TSPThemeFader&>(*Entry(1, TThemeList::HorzSliders, 0));
    ASSERT_FALSE(slider.PrimaryStyle.HasBitmap()); // the resource does not exist
    TCanvas canvas;
    TRect r{20, 40, 120, 48};
    const TPaintResult result = PaintFader(slider, canvas.Surface, r, 0.5, {}, {});
    EXPECT_EQ(r, (TRect{20, 40, 120, 48}));
    EXPECT_EQ(result.Hit, (TRect{70, 39, 80, 49}));
    // Both styles of the built-in sliders are hollow: the track and the handle show their frames.
    EXPECT_EQ(canvas.Image.PixelAt(70, 44), slider.SecondaryStyle.LightColor);
    EXPECT_EQ(canvas.Image.PixelAt(79, 44), slider.SecondaryStyle.DarkColor);
    EXPECT_EQ(canvas.Image.PixelAt(75, 44), kMagenta);
    EXPECT_EQ(canvas.Image.PixelAt(20, 44), slider.PrimaryStyle.LightColor);
    EXPECT_EQ(canvas.Image.PixelAt(40, 44), kMagenta);
}

TEST(ThemePaintTest, CaptionBoxFitsTheCaption) {
    const TSPThemeControl& surface = *Entry(1, TThemeList::Surfaces, 0);
    TCanvas canvas;
    TRect r{10, 10, 190, 110};
    PaintCaptionBox(surface, canvas.Surface, r, "Reverb");
    int tw = 0, th = 0;
    canvas.Surface.SelectFont(surface.SecondaryStyle.Font);
    canvas.Surface.MeasureText("Reverb", tw, th);
    // Border 0, top-left: the box (tw + 8) x (th + 2) sits inside by one pixel; r grows by it
    // (no growth, it is inside).
    EXPECT_EQ(r, (TRect{10, 10, 190, 110}));
    TRect outer{10, 10, 20, 12};
    PaintCaptionBox(surface, canvas.Surface, outer, "Reverb");
    EXPECT_EQ(outer, (TRect{10, 10, 11 + tw + 8, 11 + th + 2}));
}

TEST(ThemePaintTest, StyleGradientBevelAndBorders) {
    TSPThemeControlStyle style;
    style.FillColor = {100, 100, 100};
    style.Gradient = 50;
    style.Bevel = 20;
    style.BorderWidth = 1;
    TCanvas canvas;
    style.PaintStyle(canvas.Surface, {0, 0, 20, 10});
    // Lines scale from 1.0 down by 0.05 per line; the frame derives from the fill.
    EXPECT_EQ(canvas.Image.PixelAt(5, 4), (TColor{80, 80, 80}));
    EXPECT_EQ(canvas.Image.PixelAt(5, 0), (TColor{120, 120, 120})); // top edge: light
    EXPECT_EQ(canvas.Image.PixelAt(0, 9), (TColor{120, 120, 120})); // bottom-left: light
    EXPECT_EQ(canvas.Image.PixelAt(19, 0), (TColor{80, 80, 80}));   // top-right: dark
    EXPECT_EQ(canvas.Image.PixelAt(10, 9), (TColor{80, 80, 80}));   // bottom: dark
    style.Gradient = -50;
    style.BorderWidth = 0; // no frame, even with a bevel
    style.PaintStyle(canvas.Surface, {0, 20, 20, 30});
    EXPECT_EQ(canvas.Image.PixelAt(5, 20), (TColor{50, 50, 50}));
    EXPECT_EQ(canvas.Image.PixelAt(0, 29), (TColor{95, 95, 95}));
    style.Hollow = true;
    style.BorderWidth = 2;
    style.Bevel = 0;
    style.LightColor = {1, 2, 3};
    style.DarkColor = {4, 5, 6};
    style.PaintStyle(canvas.Surface, {40, 40, 60, 60});
    EXPECT_EQ(canvas.Image.PixelAt(41, 50), (TColor{1, 2, 3}));
    EXPECT_EQ(canvas.Image.PixelAt(58, 50), (TColor{4, 5, 6}));
    EXPECT_EQ(canvas.Image.PixelAt(50, 50), kMagenta); // hollow
}

TEST(ThemePaintTest, SwitchReportsImageRectangles) {
    const TSPThemeControl& control = *Entry(1, TThemeList::Switches, 1);
    TCanvas canvas;
    TRect r{100, 40, 101, 41};
    const TPaintResult result = PaintSwitch(control, canvas.Surface, r, false, {});
    EXPECT_EQ(r, (TRect{100, 40, 130, 70}));
    EXPECT_EQ(result.Hit, (TRect{0, 0, 30, 30}));
    EXPECT_EQ(result.Painted, r);
    EXPECT_EQ(canvas.Image.PixelAt(100, 40), kMagenta); // keyed corner
    // The big switch has no image: its off look is the primary style's frame (hollow).
    const TSPThemeControl& big = *Entry(1, TThemeList::Switches, 2);
    TRect b{10, 10, 30, 30};
    PaintSwitch(big, canvas.Surface, b, true, {});
    EXPECT_EQ(b, (TRect{10, 10, 30, 30}));
    EXPECT_EQ(canvas.Image.PixelAt(10, 15), big.PrimaryStyle.LightColor);
}

TEST(ThemePaintTest, FacesAndPixelHeights) {
    // Points on a 96 pixels-per-inch screen.
    EXPECT_EQ(FontPixelHeight(7), 9);
    EXPECT_EQ(FontPixelHeight(8), 11);
    EXPECT_EQ(FontPixelHeight(9), 12);
    EXPECT_EQ(FontPixelHeight(22), 29);
    EXPECT_STREQ(FontFamilyFor("Arial"), "Liberation Sans");
    EXPECT_STREQ(FontFamilyFor("tahoma"), "Liberation Sans Narrow");
    EXPECT_STREQ(FontFamilyFor("trebuchet ms"), "DejaVu Sans Condensed");
    EXPECT_STREQ(FontFamilyFor("Small Fonts"), "DejaVu Sans Condensed");
    EXPECT_STREQ(FontFamilyFor("Wingdings"), "Liberation Sans");
    // A bigger size measures taller and wider; bold is wider than regular.
    TCanvas canvas;
    int w8 = 0, h8 = 0, w14 = 0, h14 = 0, wb = 0, hb = 0;
    canvas.Surface.SelectFont({"Arial", 8});
    canvas.Surface.MeasureText("Reverb", w8, h8);
    canvas.Surface.SelectFont({"Arial", 14});
    canvas.Surface.MeasureText("Reverb", w14, h14);
    canvas.Surface.SelectFont({"Arial", 8, kFontBold});
    canvas.Surface.MeasureText("Reverb", wb, hb);
    EXPECT_GT(w14, w8);
    EXPECT_GT(h14, h8);
    EXPECT_GE(h8, 11);
    EXPECT_GT(wb, w8);
}

TEST(ThemePaintTest, PlaceholderIsWhiteWithABlackFrame) {
    TCanvas canvas;
    PaintPlaceholder(canvas.Surface, {10, 10, 130, 40});
    EXPECT_EQ(canvas.Image.PixelAt(10, 10), (TColor{0, 0, 0}));
    EXPECT_EQ(canvas.Image.PixelAt(129, 39), (TColor{0, 0, 0}));
    EXPECT_EQ(canvas.Image.PixelAt(120, 35), (TColor{255, 255, 255}));
    int dark = 0; // the text "No Theme Control"
    for (int x = 12; x < 120; ++x)
        for (int y = 12; y < 26; ++y)
            dark += canvas.Image.PixelAt(x, y).R < 128;
    EXPECT_GT(dark, 30);
}

} // namespace
} // namespace brindle
