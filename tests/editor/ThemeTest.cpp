// The built-in themes, styles, skin resources and the theme choice.

#include "editor/Theme.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

// Looks up entry Index of the given list in theme Theme through StyleAt, so an index past the
// list's count wraps, while a negative index or an empty list gives null, which the tests below
// would then dereference.
const TSPThemeControl* Entry(int Theme, TThemeList List, int Index) {
    return StyleAt(Themes().At(Theme)->List(List), Index);
}

TEST(ThemesTest, FiveThemesWithTheirListsInOrder) {
    const char* names[] = {"Legacy Tovera Theme", "Gray Tovera Theme", "Gray Tovera Theme 2",
                           "Teal Tovera Theme", "Blue Tovera Theme"};
    ASSERT_EQ(Themes().Count(), 5);
    // A Count of 0 comes with a null First, which skips the first-name check for Scopes and
    // Envelopes, since StyleAt returns null on an empty list.
    const struct {
        TThemeList List;
        int Count;
        const char* First;
    } lists[] = {
        {TThemeList::Surfaces, 9, "Default Surface"},
        {TThemeList::ValueEdits, 6, "Small ValueEdit"},
        {TThemeList::Buttons, 3, "Small Default Button"},
        {TThemeList::Knobs, 3, "Small Default Knob"},
        {TThemeList::VertSliders, 3, "Small Default Fader"},
        {TThemeList::HorzSliders, 3, "Small Default Fader"},
        {TThemeList::Switches, 3, "Small Default Switch"},
        {TThemeList::Labels, 3, "Default Small Label"},
        {TThemeList::Leds, 3, "Small Default Led"},
        {TThemeList::VertMeters, 3, "Small Default VU"},
        {TThemeList::HorzMeters, 3, "Small Default VU"},
        {TThemeList::Scopes, 0, nullptr},
        {TThemeList::Envelopes, 0, nullptr},
    };
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(Themes().At(t)->Name, names[t]);
        for (const auto& list : lists) {
            SCOPED_TRACE(int(list.List));
            EXPECT_EQ(Themes().At(t)->List(list.List).Count(), list.Count);
            if (list.First) {
                EXPECT_EQ(Entry(t, list.List, 0)->Name, list.First);
            }
        }
    }
    // Theme 0 has two surfaces of one name; lookups go by index.
    EXPECT_EQ(Entry(0, TThemeList::Surfaces, 2)->Name, "Darker Surface");
    // Indexes 2 and 8 share the name "Darker Surface", so only the index reaches the second one;
    // its fill is checked to pin down that entry.
    EXPECT_EQ(Entry(0, TThemeList::Surfaces, 8)->Name, "Darker Surface");
    EXPECT_EQ(Entry(0, TThemeList::Surfaces, 8)->PrimaryStyle.FillColor, (TColor{87, 87, 87}));
}

// StyleAt takes the index modulo the list's count. The knobs list has 3 entries, so 3 wraps to
// entry 0 and 4 to entry 1. A negative index is not wrapped and gives null, as does any index into
// an empty list.
TEST(ThemesTest, StyleAtWrapsPositiveIndexesOnly) {
    const TSPThemeControlList& knobs = Themes().At(1)->List(TThemeList::Knobs);
    EXPECT_EQ(StyleAt(knobs, 3)->Name, "Small Default Knob");
    EXPECT_EQ(StyleAt(knobs, 4)->Name, "Default Knob");
    EXPECT_EQ(StyleAt(knobs, -1), nullptr);
    EXPECT_EQ(StyleAt(Themes().At(1)->List(TThemeList::Scopes), 0), nullptr);
}

TEST(ThemesTest, ScaleColorRoundsAndClamps) {
    EXPECT_EQ(ScaleColor({212, 212, 212}, 1.3f), (TColor{255, 255, 255}));
    // These numbers match theme 3's value box, whose on fill {86, 102, 118} is scaled from its off
    // fill {54, 64, 74}.
    EXPECT_EQ(ScaleColor({54, 64, 74}, 1.6f), (TColor{86, 102, 118}));
    EXPECT_EQ(ScaleColor({145, 145, 178}, 1.2f), (TColor{174, 174, 214}));
}

// The frame is the value times the last frame index, 47 for 48 frames. Values outside 0..1 end at
// the first or last frame.
TEST(ThemesTest, FilmStripFramesFollowTheValue) {
    EXPECT_EQ(FilmStripFrame(48, 0.0), 0);
    EXPECT_EQ(FilmStripFrame(48, 1.0), 47);
    EXPECT_EQ(FilmStripFrame(48, 0.5), 24); // 23.5 goes to the even neighbour
    // 0.51 * 47 = 23.97, which rounds to 24.
    EXPECT_EQ(FilmStripFrame(48, 0.51), 24);
    EXPECT_EQ(FilmStripFrame(48, 2.0), 47);
    EXPECT_EQ(FilmStripFrame(48, -1.0), 0);

    const TSPThemeControlStyle& small = Entry(1, TThemeList::Knobs, 0)->PrimaryStyle;
    ASSERT_EQ(small.Bitmap.Width(), 864);
    // 864 pixels over 48 frames gives 18-pixel frames, so frame 5 spans x 90 to 108 at the strip's
    // full height of 18.
    EXPECT_EQ(small.FrameRect(5), (TRect{90, 0, 108, 18}));
    EXPECT_EQ(small.FrameRect(47), (TRect{846, 0, 864, 18}));
}

TEST(ThemesTest, SkinResourcesHaveTheTableSizes) {
    const struct {
        const char* Name;
        int Width, Height;
        bool KeyedCorners;
    } skins[] = {
        {"SPTHEMESILVER_KNOBDEFAULTSMALL", 864, 18, true},
        {"SPTHEMESILVER_KNOBDEFAULT", 1440, 30, true},
        {"SPTHEMESILVER_KNOBDEFAULTBIG", 2304, 48, true},
        {"SPTHEMESILVER_SWITCHDEFAULTOFFSMALL", 18, 18, true},
        {"SPTHEMESILVER_SWITCHDEFAULTONSMALL", 18, 18, true},
        {"SPTHEMESILVER_SWITCHDEFAULTOFF", 30, 30, true},
        {"SPTHEMESILVER_SWITCHDEFAULTON", 30, 30, true},
        {"SPTHEMESILVER_BUTTONDEFAULTOFFSMALL", 44, 14, false},
        {"SPTHEMESILVER_BUTTONDEFAULTONSMALL", 44, 14, false},
        {"SPTHEMESILVER_BUTTONDEFAULTOFF", 56, 16, false},
        {"SPTHEMESILVER_BUTTONDEFAULTON", 56, 16, false},
        {"SPTHEMESILVER_BUTTONDEFAULTOFFBIG", 80, 24, false},
        {"SPTHEMESILVER_BUTTONDEFAULTONBIG", 80, 24, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFFSMALL", 46, 12, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTONSMALL", 46, 12, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDESMALL", 60, 14, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTONWIDESMALL", 60, 14, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFF", 42, 18, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTON", 42, 18, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDE", 64, 18, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTONWIDE", 64, 18, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFFBIG", 60, 24, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTONBIG", 60, 24, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDEBIG", 80, 24, false},
        {"SPTHEMESILVER_VALUEEDITDEFAULTONWIDEBIG", 80, 24, false},
        {"SPTHEMESILVER_LABELDEFAULTSMALL", 10, 64, false},
        {"SPTHEMESILVER_LABELDEFAULT", 7, 68, false},
        {"SPTHEMESILVER_LABELDEFAULTBIG", 9, 104, false},
        {"SPTHEMESILVER_SURFACEDEFAULT", 160, 160, false},
        {"SPTHEMESILVER_SURFACELIGHT", 160, 160, false},
        {"SPTHEMESILVER_SURFACEDARK", 160, 160, false},
    };
    const TColor key{59, 59, 59};
    for (const auto& skin : skins) {
        SCOPED_TRACE(skin.Name);
        const std::span<const std::uint8_t> bytes = FindResource(skin.Name);
        // 13 bytes cover the GIF header and logical screen descriptor, and the image descriptor
        // follows, so bytes[22], its last packed byte, must exist before it is read.
        ASSERT_GT(bytes.size(), 13u + 9u);
        // GIF89a, no global colour table, one image with a 256-entry local palette, not
        // interlaced.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(bytes[10] & 0x80, 0);
        EXPECT_EQ(bytes[13], 0x2C);
        EXPECT_EQ(bytes[22] & 0xC7, 0x87);
        const TImage image = DecodeGif(bytes);
        EXPECT_EQ(image.Width(), skin.Width);
        EXPECT_EQ(image.Height(), skin.Height);
        if (skin.KeyedCorners) {
            // Each frame is as wide as the strip is high, so x0 steps through the frames; the 18 x
            // 18 and 30 x 30 switches are single frames.
            const int frame = skin.Height; // square frames
            for (int x0 = 0; x0 < skin.Width; x0 += frame) {
                EXPECT_EQ(image.PixelAt(x0, 0), key);
                EXPECT_EQ(image.PixelAt(x0 + frame - 1, 0), key);
                EXPECT_EQ(image.PixelAt(x0, frame - 1), key);
                EXPECT_EQ(image.PixelAt(x0 + frame - 1, frame - 1), key);
                // The knob or switch itself never carries the key colour in its centre.
                EXPECT_NE(image.PixelAt(x0 + frame / 2, frame / 2), key);
            }
        }
    }
    // Resources that are not present come back as an empty span rather than failing.
    EXPECT_TRUE(FindResource("SPTHEMESILVER_SLIDERDEFAULTV").empty());
    // Decoding this resource's bytes yields an empty image.
    EXPECT_TRUE(DecodeGif(FindResource("XWAVE_NOISE")).Empty());
}

// With its resource not loaded, the vertical fader's style keeps no bitmap and an empty
// ResourceName, but still reports 48 frames.
TEST(ThemesTest, MissingResourcesLeaveColourStylesWithTheirFrameCount) {
    const TSPThemeControlStyle& fader = Entry(1, TThemeList::VertSliders, 0)->PrimaryStyle;
    EXPECT_FALSE(fader.HasBitmap());
    EXPECT_EQ(fader.FrameCount, 48);
    EXPECT_TRUE(fader.ResourceName.empty());
    const TSPThemeControlStyle& knob = Entry(1, TThemeList::Knobs, 1)->PrimaryStyle;
    EXPECT_TRUE(knob.HasBitmap());
    // The stored resource name carries the ".gif" extension that LoadFromResource is given
    // separately.
    EXPECT_EQ(knob.ResourceName, "SPTHEMESILVER_KNOBDEFAULT.gif");
    EXPECT_TRUE(knob.Transparent);
}

TEST(ThemesTest, EntriesCarryTheTableLooks) {
    // Value boxes of theme 3: procedural, on fill scaled from the off fill, images still loaded.
    const TSPThemeControl* edit = Entry(3, TThemeList::ValueEdits, 0);
    EXPECT_TRUE(edit->PrimaryStyle.Procedural);
    EXPECT_EQ(edit->PrimaryStyle.FillColor, (TColor{54, 64, 74}));
    EXPECT_EQ(edit->PrimaryStyle.Gradient, 12);
    EXPECT_EQ(edit->PrimaryStyle.Bevel, 20);
    EXPECT_EQ(edit->SecondaryStyle.FillColor, (TColor{86, 102, 118}));
    EXPECT_EQ(edit->SecondaryStyle.Bevel, 0);
    EXPECT_EQ(edit->SecondaryStyle.Font.Name, "Tahoma");
    // Procedural styles still load their skin; the 46-pixel width matches the "Small ValueEdit"
    // resource.
    EXPECT_EQ(edit->PrimaryStyle.Bitmap.Width(), 46);
    // Theme 0's small value boxes have their own colours.
    EXPECT_EQ(Entry(0, TThemeList::ValueEdits, 1)->SecondaryStyle.Font.Color, (TColor{17, 17, 17}));
    EXPECT_EQ(Entry(0, TThemeList::ValueEdits, 2)->SecondaryStyle.OffTextColor,
              (TColor{0, 136, 0}));
    EXPECT_FALSE(Entry(0, TThemeList::ValueEdits, 2)->PrimaryStyle.Procedural);
    // Buttons of theme 4: raised off look, sunken on look.
    const TSPThemeControl* button = Entry(4, TThemeList::Buttons, 1);
    EXPECT_EQ(button->PrimaryStyle.FillColor, (TColor{162, 162, 192}));
    EXPECT_EQ(button->PrimaryStyle.Gradient, 16);
    // The on look reverses the off look's gradient and uses a negative bevel.
    EXPECT_EQ(button->SecondaryStyle.Gradient, -16);
    EXPECT_EQ(button->SecondaryStyle.Bevel, -10);
    // Font styles are bit flags, so bold and underline combine with |.
    EXPECT_EQ(button->PrimaryStyle.Font.Style, kFontBold | kFontUnderline);
    // Surfaces: tiled, caption in the theme's colour.
    const TSPThemeControl* surface = Entry(2, TThemeList::Surfaces, 1);
    EXPECT_EQ(surface->PrimaryStyle.Bevel, -45);
    EXPECT_TRUE(surface->PrimaryStyle.TileHorz && surface->PrimaryStyle.TileVert);
    EXPECT_EQ(surface->SecondaryStyle.Font.Name, "Trebuchet Ms");
    EXPECT_EQ(surface->SecondaryStyle.Font.Color, (TColor{204, 204, 204}));
    EXPECT_TRUE(Entry(2, TThemeList::Surfaces, 3)->PrimaryStyle.HasBitmap());
    // Knobs: the knob defaults with the theme's pointer.
    const auto* knob = static_cast<const TSPThemeFader*>(Entry(0, TThemeList::Knobs, 2));
    EXPECT_EQ(knob->PointerColor, (TColor{221, 221, 221}));
    EXPECT_EQ(knob->PrimaryStyle.Font.Style, kFontBold);
    EXPECT_EQ(knob->SecondaryStyle.VAlign, 2);
    const auto* slider = static_cast<const TSPThemeFader*>(Entry(0, TThemeList::HorzSliders, 1));
    EXPECT_TRUE(slider->IsSlider && slider->Horizontal);
    EXPECT_TRUE(slider->PrimaryStyle.Hollow);
    EXPECT_EQ(slider->SecondaryStyle.FillColor, (TColor{153, 153, 153}));
    EXPECT_EQ(slider->SecondaryStyle.HAlign, 2);
}

// LoadFromResource inside a BeginUpdate / EndUpdate bracket defers building the image until
// EndUpdate closes the bracket.
TEST(ThemesTest, StyleUpdatesRebuildTheImageOnce) {
    TSPThemeSwitch control;
    TSPThemeControlStyle& style = control.PrimaryStyle;
    style.BeginUpdate();
    style.LoadFromResource("SPTHEMESILVER_SWITCHDEFAULTOFF", "gif");
    EXPECT_FALSE(style.HasBitmap()); // inside the bracket nothing is rebuilt
    style.EndUpdate();
    ASSERT_TRUE(style.HasBitmap());
    // Transparent: the key colour of the corner is left out, the lamp is not.
    EXPECT_TRUE(style.KeyedBitmap.IsTransparentAt(0, 29));
    EXPECT_FALSE(style.KeyedBitmap.IsTransparentAt(15, 15));
    // A load of a resource that cannot be found keeps the previous ResourceName.
    style.LoadFromResource("NO_SUCH_RESOURCE", "gif");
    EXPECT_EQ(style.ResourceName, "SPTHEMESILVER_SWITCHDEFAULTOFF.gif");
    style.ClearPicture();
    // Changed is called after ClearPicture outside any bracket, and the bitmap is then expected to
    // be gone.
    style.Changed();
    EXPECT_FALSE(style.HasBitmap());
}

// Per the cases, a local 0 defers to the global value: 101 gives theme 0, 105 gives theme 4, and
// 99 or 100 give theme 1. A nonzero local ignores the global: 2 gives theme 0 and 6 gives theme 4,
// while 1 gives theme 1 even with global 103, and 9 gives theme 1.
TEST(ThemeSelectionTest, ResolvesLocalThenGlobal) {
    const struct {
        int Local, Global, Theme;
    } cases[] = {{0, 100, 1}, {2, 100, 0}, {2, 105, 0}, {0, 101, 0}, {0, 105, 4},
                 {0, 99, 1},  {1, 103, 1}, {6, 101, 4}, {9, 101, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ResolveEffectiveTheme(c.Local, c.Global), c.Theme) << c.Local << " " << c.Global;
}

} // namespace
} // namespace brindle
