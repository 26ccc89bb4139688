// The five built-in themes as data: each theme's surfaces, value boxes and buttons, then the
// entries every theme shares (knobs, sliders, switches, labels, LEDs and meters), built once by
// BuildBuiltinThemes.

#include "editor/Theme.h"
#include "framework/Settings.h"

#include <array>

namespace brindle {
namespace {

// BuildBuiltinThemes turns the constant row tables below into theme objects. For each theme index
// it creates a named TSPTheme and runs the Add helpers in a fixed order, and each helper appends
// one list of controls. The helpers that take an index read that theme's row from the per-theme
// tables (surfaces, value-edit colours, button colours). The others build identical entries for
// every theme from the shared tables. Each control's styles are set inside an Update bracket, and
// every finished control is moved into its theme's list, which then owns it.
constexpr int kThemeCount = theme_setting::kThemeCount;
constexpr const char* kThemeNames[kThemeCount] = {"Legacy Tovera Theme", "Gray Tovera Theme",
                                                  "Gray Tovera Theme 2", "Teal Tovera Theme",
                                                  "Blue Tovera Theme"};
// Style flags of the medium button's off font, the only row that combines the two.
constexpr std::uint8_t kBoldUnderline = kFontBold | kFontUnderline;

// A font as a table row (plain data, so the tables need no start-up code).
struct TFontRow {
    const char* Name = nullptr;
    int Size = 0;
    std::uint8_t Style = 0;
    TColor Color{204, 204, 204};
    // Builds the TFont from the fields in declaration order: name, size, style, colour.
    TFont Font() const { return {Name, Size, Style, Color}; }
};

// ---- Surfaces ----

struct TSurfaceRow {
    const char* Name;
    TColor Fill;
    TColor Caption;
    // Both are signed and copied as they stand into the primary style, where a negative value is
    // kept (theme 2 "Default Surface 2" gives -26 and -45).
    std::int16_t Gradient;
    std::int16_t Bevel;
    // Rows that leave them out value-initialise both colours, and AddSurfaces does not copy them
    // then.
    TColor Light{}, Dark{};      // only where Bevel is 0
    const char* Image = nullptr; // tiled over the fill
};

// A grey with all three channels equal; G(51) is {51, 51, 51}.
constexpr TColor G(std::uint8_t V) {
    return {V, V, V};
}

// Indexed [theme][row]; AddSurfaces adds each theme's nine rows in this order, so a surface's list
// position follows its row.
const std::array<std::array<TSurfaceRow, 9>, kThemeCount> kSurfaces{{
    {{
        {"Default Surface", G(51), G(204), 0, 0, G(68), G(34)},
        {"Lighter Surface", G(68), G(221), 0, 0, G(85), G(51)},
        {"Darker Surface", G(17), G(221), 0, 0, G(34), G(0)},
        {"Medium Gray Tiles", G(51), G(204), 0, 0, G(68), G(34), "SPTHEMESILVER_SURFACEDEFAULT"},
        {"Lighter Gray Tiles", G(68), G(221), 0, 0, G(85), G(51), "SPTHEMESILVER_SURFACELIGHT"},
        {"Darker Gray Tiles", G(17), G(221), 0, 0, G(34), G(0), "SPTHEMESILVER_SURFACEDARK"},
        {"Medium Light", {103, 103, 110}, G(238), 0, 0, G(117), G(89)},
        {"Lighter Light", G(120), G(0), 0, 0, G(137), G(105)},
        {"Darker Surface", G(87), G(238), 0, 0, G(101), G(85)},
    }},
    {{
        {"Default Surface", G(92), G(221), 30, 10},
        {"Default Surface 2", G(92), G(204), 30, 10},
        {"Background Surface", G(69), G(221), 30, 10},
        {"Osc Surface", G(92), G(204), 30, 10},
        {"Osc Surface 2", G(92), G(221), 30, 10},
        {"VFX Surface", G(92), G(221), 30, 10},
        {"VFX Surface 2", G(92), G(238), 30, 10},
        {"FX Surface", G(92), G(235), 30, 10},
        {"FX Surface 2", G(92), G(238), 30, 10},
    }},
    {{
        {"Default Surface", G(104), G(221), 34, 20},
        {"Default Surface 2", G(112), G(204), -26, -45},
        {"Background Surface", G(128), G(221), 70, 20},
        {"Osc Surface", G(51), G(204), 0, 0, G(68), G(34), "SPTHEMESILVER_SURFACEDEFAULT"},
        {"Osc Surface 2", G(68), G(221), 0, 0, G(85), G(51), "SPTHEMESILVER_SURFACELIGHT"},
        {"VFX Surface", G(112), G(221), -50, -20},
        {"VFX Surface 2", G(90), G(238), 50, -20},
        {"FX Surface", {60, 70, 100}, G(235), 50, -20},
        {"FX Surface 2", {80, 90, 140}, G(238), -30, -20},
    }},
    {{
        {"Default Surface", {80, 90, 100}, G(221), 14, 20},
        {"Default Surface 2", {70, 80, 90}, G(204), -26, -45},
        {"Background Surface", {50, 55, 70}, G(221), 70, 20},
        {"Osc Surface", {50, 60, 70}, G(204), -36, -26},
        {"Osc Surface 2", {75, 85, 95}, G(221), -67, 16},
        {"VFX Surface", {54, 60, 72}, G(221), -70, 10},
        {"VFX Surface 2", {80, 84, 115}, G(238), 50, -10},
        {"FX Surface", {60, 70, 100}, G(235), 50, -20},
        {"FX Surface 2", {90, 100, 150}, G(238), 30, -20},
    }},
    {{
        {"Default Surface", {60, 70, 100}, G(235), 50, -20},
        {"Default Surface 2", {60, 70, 100}, G(204), -50, 20},
        {"Background Surface", {60, 70, 100}, G(221), 50, -20},
        {"Osc Surface", {60, 70, 100}, G(204), 50, -20},
        {"Osc Surface 2", {60, 70, 100}, G(221), -50, -20},
        {"VFX Surface", {60, 70, 100}, G(221), 50, -20},
        {"VFX Surface 2", {60, 70, 100}, G(238), 50, -20},
        {"FX Surface", {60, 70, 100}, G(235), 50, -20},
        {"FX Surface 2", {60, 70, 100}, G(238), 50, -20},
    }},
}};

// ---- Value boxes ----

struct TValueEditRow {
    const char* Name;
    const char* OffImage;
    const char* OnImage;
    // AddValueEdits replaces this font's colour with the colour set's Caption, and the value
    // font's colour with ValueOn.
    TFontRow CaptionFont; // colour from the theme's row
    TFontRow ValueFont;
};

// The order matters: AddValueEdits gives theme 0's first two rows (Small and Wide Small) the
// separate legacy colours.
constexpr std::array<TValueEditRow, 6> kValueEdits{{
    {"Small ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFFSMALL",
     "SPTHEMESILVER_VALUEEDITDEFAULTONSMALL",
     {"Arial", 8},
     {"Tahoma", 8}},
    {"Wide Small ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDESMALL",
     "SPTHEMESILVER_VALUEEDITDEFAULTONWIDESMALL",
     {"Arial", 8},
     {"Tahoma", 8}},
    {"Medium ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFF",
     "SPTHEMESILVER_VALUEEDITDEFAULTON",
     {"Trebuchet Ms", 8},
     {"Arial", 8}},
    {"Wide Medium ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDE",
     "SPTHEMESILVER_VALUEEDITDEFAULTONWIDE",
     {"Trebuchet Ms", 8},
     {"Arial", 8}},
    {"Big ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFFBIG",
     "SPTHEMESILVER_VALUEEDITDEFAULTONBIG",
     {"Arial", 9, kFontBold},
     {"Verdana", 9}},
    {"Wide Big ValueEdit",
     "SPTHEMESILVER_VALUEEDITDEFAULTOFFWIDEBIG",
     "SPTHEMESILVER_VALUEEDITDEFAULTONWIDEBIG",
     {"Arial", 9, kFontBold},
     {"Verdana", 9}},
}};

// Colours of the value boxes per theme; theme 0 paints from the images and has two colour sets
// (indexes 0-1 and 2-5).
struct TValueEditColours {
    TColor Caption, ValueOn, ValueOff;
    TColor Fill;
    std::int16_t Gradient, Bevel;
    // A non-zero factor turns both styles procedural. The on style's fill is Fill passed through
    // ScaleColor with this factor, while the off style uses Fill as it is.
    float OnFactor; // 0: no procedural look
};

// One set per theme index. Theme 0's set has factor 0, so its Fill, Gradient and Bevel are never
// applied and only the images and colours count.
const std::array<TValueEditColours, kThemeCount> kValueEditColours{{
    {G(238), G(255), {0, 136, 0}, {}, 0, 0, 0.0f}, // indexes 2-5; 0-1 below
    {G(192), {0, 0, 23}, {0, 0, 23}, G(212), -32, 20, 1.3f},
    {G(235), G(0), G(0), G(210), 32, 20, 1.6f},
    {{192, 192, 200}, {222, 222, 242}, {222, 222, 242}, {54, 64, 74}, 12, 20, 1.6f},
    {G(222), G(0), G(0), {145, 145, 178}, -22, 10, 1.2f},
}};
// Used only for theme 0 and value-edit rows 0 and 1.
const TValueEditColours kLegacySmallValueEditColours{{221, 221, 238}, G(17), G(0), {}, 0, 0, 0.0f};

// ---- Buttons ----

struct TButtonRow {
    const char* Name;
    const char* OffImage;
    const char* OnImage;
    TFontRow OffFont, OnFont; // colours set below
};

// Three sizes; the font colours come from AddButtons, not from these rows.
constexpr std::array<TButtonRow, 3> kButtons{{
    {"Small Default Button",
     "SPTHEMESILVER_BUTTONDEFAULTOFFSMALL",
     "SPTHEMESILVER_BUTTONDEFAULTONSMALL",
     {"Small Fonts", 7},
     {"Small Fonts", 7}},
    {"Medium Default Button",
     "SPTHEMESILVER_BUTTONDEFAULTOFF",
     "SPTHEMESILVER_BUTTONDEFAULTON",
     {"Trebuchet Ms", 8, kBoldUnderline},
     {"Arial", 8, kFontBold}},
    {"Big Default Button",
     "SPTHEMESILVER_BUTTONDEFAULTOFFBIG",
     "SPTHEMESILVER_BUTTONDEFAULTONBIG",
     {"Arial", 9, kFontBold},
     {"Verdana", 9}},
}};

struct TButtonColours {
    TColor OffFill, OnFill;
    std::int16_t Gradient, Bevel; // 0, 0: the images
};

// Theme 0 has gradient 0, so AddButtons keeps the images only. The other themes get the off fill
// on the primary style and the on fill, with gradient and bevel negated, on the secondary style.
const std::array<TButtonColours, kThemeCount> kButtonColours{{
    {{}, {}, 0, 0},
    {{182, 182, 192}, {245, 245, 255}, 16, 10},
    {G(182), G(255), 26, 20},
    {{182, 182, 192}, {245, 245, 255}, 16, 10},
    {{162, 162, 192}, {225, 225, 255}, 16, 10},
}};

// ---- Common entries ----

struct TFaderRow {
    const char* Name;
    const char* Image;
    TFontRow CaptionFont;
    // Knob rows leave it empty, and AddKnobs never reads it.
    TFontRow ValueFont; // none for knobs
};

constexpr std::array<TFaderRow, 3> kKnobs{{
    {"Small Default Knob", "SPTHEMESILVER_KNOBDEFAULTSMALL", {"Small Fonts", 7, 0, G(204)}, {}},
    {"Default Knob", "SPTHEMESILVER_KNOBDEFAULT", {"Trebuchet Ms", 8, 0, G(204)}, {}},
    {"Big Default Knob",
     "SPTHEMESILVER_KNOBDEFAULTBIG",
     {"Trebuchet Ms", 8, kFontBold, G(204)},
     {}},
}};
// Frames in each knob image strip; AddSliders uses the same count for both slider kinds.
constexpr int kKnobFrames = 48;

constexpr std::array<TFaderRow, 3> kVertSliders{{
    {"Small Default Fader",
     "SPTHEMESILVER_SLIDERDEFAULTVSMALL",
     {"Small Fonts", 7, 0, G(204)},
     TFontRow{"Small Fonts", 7, 0, G(204)}},
    {"Medium Default Fader",
     "SPTHEMESILVER_SLIDERDEFAULTV",
     {"Arial", 8, 0, G(204)},
     TFontRow{"Small Fonts", 7, 0, G(204)}},
    {"Big Default Fader",
     "SPTHEMESILVER_SLIDERDEFAULTVBIG",
     {"Arial", 8, kFontBold, G(204)},
     TFontRow{"Arial", 8, 0, G(204)}},
}};
// Indexed in step with kVertSliders: the horizontal sliders reuse the vertical rows' names and
// fonts and differ only in image and alignment.
constexpr const char* kHorzSliderImages[3] = {"SPTHEMESILVER_SLIDERDEFAULTHSMALL",
                                              "SPTHEMESILVER_SLIDERDEFAULTH",
                                              "SPTHEMESILVER_SLIDERDEFAULTHBIG"};

struct TSwitchRow {
    const char* Name;
    const char* OffImage;
    const char* OnImage;
    TFontRow OffFont, OnFont;
};

constexpr std::array<TSwitchRow, 3> kSwitches{{
    {"Small Default Switch",
     "SPTHEMESILVER_SWITCHDEFAULTOFFSMALL",
     "SPTHEMESILVER_SWITCHDEFAULTONSMALL",
     {"Small Fonts", 7, 0, G(204)},
     {"Small Fonts", 7, 0, G(204)}},
    {"Medium Default Switch",
     "SPTHEMESILVER_SWITCHDEFAULTOFF",
     "SPTHEMESILVER_SWITCHDEFAULTON",
     {"Trebuchet Ms", 8, 0, G(204)},
     {"Arial", 8, 0, G(204)}},
    {"Big Default Switch",
     "SPTHEMESILVER_SWITCHDEFAULTOFFBIG",
     "SPTHEMESILVER_SWITCHDEFAULTONBIG",
     {"Arial", 9, kFontBold, G(204)},
     {"Verdana", 9, 0, G(204)}},
}};

struct TLabelRow {
    const char* Name;
    const char* Image;
    TFontRow TextFont;
};

constexpr std::array<TLabelRow, 3> kLabels{{
    {"Default Small Label",
     "SPTHEMESILVER_LABELDEFAULTSMALL",
     {"Trebuchet Ms", 9, kFontBold, G(204)}},
    {"Default Label", "SPTHEMESILVER_LABELDEFAULT", {"Trebuchet Ms", 14, kFontBold, G(204)}},
    {"Default Big Label", "SPTHEMESILVER_LABELDEFAULTBIG", {"Trebuchet Ms", 22, kFontBold, G(204)}},
}};

struct TMeterRow {
    const char* Name;
    const char* Image;
};

// Indexed by row position and shared by the LED and both VU meter lists, so row i of each gets the
// same white font.
constexpr TFontRow kMeterFonts[3] = {
    {"Small Fonts", 7, 0, G(255)}, {"Arial", 8, 0, G(255)}, {"Trebuchet Ms", 9, kFontBold, G(255)}};
constexpr std::array<TMeterRow, 3> kLeds{{{"Small Default Led", "SPTHEMESILVER_LEDDEFAULTSMALL"},
                                          {"Medium Default Led", "SPTHEMESILVER_LEDDEFAULT"},
                                          {"Big Default Led", "SPTHEMESILVER_LEDDEFAULTBIG"}}};
constexpr std::array<TMeterRow, 3> kVertMeters{
    {{"Small Default VU", "SPTHEMESILVER_VUDEFAULTVSMALL"},
     {"Medium Default VU", "SPTHEMESILVER_VUDEFAULTV"},
     {"Big Default VU", "SPTHEMESILVER_VUDEFAULTVBIG"}}};
constexpr std::array<TMeterRow, 3> kHorzMeters{
    {{"Small Default VU", "SPTHEMESILVER_VUDEFAULTHSMALL"},
     {"Medium Default VU", "SPTHEMESILVER_VUDEFAULTH"},
     {"Big Default VU", "SPTHEMESILVER_VUDEFAULTHBIG"}}};
// LEDs have 10 frames and both VU meter kinds 25.
constexpr int kLedFrames = 10, kMeterFrames = 25;

// ---- Building ----

// Runs Setup on Style inside one update bracket, so the image is rebuilt once.
template <typename F> void Update(TSPThemeControlStyle& Style, F Setup) {
    // BeginUpdate and EndUpdate bracket every assignment Setup makes, whatever the control kind.
    Style.BeginUpdate();
    Setup(Style);
    Style.EndUpdate();
}

// Adds nine surfaces to the theme, each with its fill, gradient and bevel on the primary style and
// the caption font on the secondary style.
void AddSurfaces(TSPTheme& Theme, int Index) {
    for (const TSurfaceRow& row : kSurfaces[std::size_t(Index)]) {
        auto surface = std::make_unique<TSPThemeSurface>();
        surface->Name = row.Name;
        Update(surface->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            P.BorderWidth = 1;
            // Tiling in both directions is set for every surface, so a row's image covers the
            // whole fill.
            P.TileHorz = P.TileVert = true;
            P.Hollow = false;
            P.FillColor = row.Fill;
            P.Gradient = row.Gradient;
            P.Bevel = row.Bevel;
            // A bevelled row keeps the style's own light and dark colours.
            if (row.Bevel == 0)
                P.LightColor = row.Light, P.DarkColor = row.Dark;
            // Only the tiled rows of themes 0 and 2 name an image, and the others stay plain
            // fills.
            if (row.Image)
                P.LoadFromResource(row.Image, "gif");
        });
        Update(surface->SecondaryStyle, [&](TSPThemeControlStyle& S) {
            // The caption colour is the only font detail that differs between surfaces.
            S.Font = {"Trebuchet Ms", 9, kFontBold, row.Caption};
        });
        Theme.List(TThemeList::Surfaces).Add(std::move(surface));
    }
}

void AddValueEdits(TSPTheme& Theme, int Index) {
    const TValueEditColours& colours = kValueEditColours[std::size_t(Index)];
    for (std::size_t i = 0; i < kValueEdits.size(); ++i) {
        const TValueEditRow& row = kValueEdits[i];
        // c is the colour set for this row: theme 0's first two rows take the legacy set, and
        // every other row takes the theme's set.
        const TValueEditColours& c = Index == 0 && i < 2 ? kLegacySmallValueEditColours : colours;
        auto edit = std::make_unique<TSPThemeValueEdit>();
        edit->Name = row.Name;
        Update(edit->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            // The off image is loaded even when the colours later make the style procedural.
            P.LoadFromResource(row.OffImage, "gif");
            P.Font = row.CaptionFont.Font();
            P.Font.Color = c.Caption;
            // Factor 0 leaves the primary style as the image and font alone.
            if (c.OnFactor != 0.0f) {
                P.Procedural = true;
                P.FillColor = c.Fill;
                P.Gradient = c.Gradient;
                P.Bevel = c.Bevel;
            }
        });
        Update(edit->SecondaryStyle, [&](TSPThemeControlStyle& S) {
            S.LoadFromResource(row.OnImage, "gif");
            S.Font = row.ValueFont.Font();
            S.Font.Color = c.ValueOn;
            // The value text gets two colours from the set: ValueOn as the font colour and
            // ValueOff as the off text colour.
            S.OffTextColor = c.ValueOff;
            if (c.OnFactor != 0.0f) {
                S.Procedural = true;
                S.FillColor = ScaleColor(c.Fill, c.OnFactor);
                S.Gradient = c.Gradient;
                // The on style is never bevelled, whatever the theme's Bevel.
                S.Bevel = 0;
            }
        });
        Theme.List(TThemeList::ValueEdits).Add(std::move(edit));
    }
}

void AddButtons(TSPTheme& Theme, int Index) {
    const TButtonColours& c = kButtonColours[std::size_t(Index)];
    for (const TButtonRow& row : kButtons) {
        auto button = std::make_unique<TSPThemeButton>();
        button->Name = row.Name;
        // Configures one button state. Sign is 1 for the off style and -1 for the on style, so
        // theme 2's gradient 26 and bevel 20 become -26 and -20 when pressed.
        const auto setup = [&](TSPThemeControlStyle& Style, const char* Image, TFontRow Font,
                               TColor FontColour, TColor OffText, TColor Fill, int Sign) {
            Update(Style, [&](TSPThemeControlStyle& S) {
                S.LoadFromResource(Image, "gif");
                S.Font = Font.Font();
                S.Font.Color = FontColour;
                S.OffTextColor = OffText;
                // Only Gradient is tested; every theme with a non-zero gradient also has a
                // non-zero bevel.
                if (c.Gradient != 0) {
                    S.Procedural = true;
                    S.BorderWidth = 1;
                    S.FillColor = Fill;
                    S.Gradient = std::int16_t(Sign * c.Gradient);
                    S.Bevel = std::int16_t(Sign * c.Bevel);
                }
            });
        };
        // Off state: font colour 238 and off text 221, on the theme's off fill.
        setup(button->PrimaryStyle, row.OffImage, row.OffFont, G(238), G(221), c.OffFill, 1);
        // On state: darker text (68, with 51 off) on the lighter on fill.
        setup(button->SecondaryStyle, row.OnImage, row.OnFont, G(68), G(51), c.OnFill, -1);
        Theme.List(TThemeList::Buttons).Add(std::move(button));
    }
}

void AddKnobs(TSPTheme& Theme) {
    for (const TFaderRow& row : kKnobs) {
        auto knob = std::make_unique<TSPThemeFader>();
        knob->Name = row.Name;
        // Unlike sliders, knobs do not call SetDefaults; the pointer is set by hand.
        knob->IsSlider = false;
        knob->PointerWidth = 2;
        knob->PointerColor = G(221);
        Update(knob->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            P.LoadFromResource(row.Image, "gif");
            P.FrameCount = kKnobFrames;
            P.Font = row.CaptionFont.Font();
        });
        Theme.List(TThemeList::Knobs).Add(std::move(knob));
    }
}

void AddSliders(TSPTheme& Theme, bool Horizontal) {
    for (std::size_t i = 0; i < kVertSliders.size(); ++i) {
        const TFaderRow& row = kVertSliders[i];
        auto slider = std::make_unique<TSPThemeFader>();
        slider->Name = row.Name;
        slider->IsSlider = true;
        slider->Horizontal = Horizontal;
        // Called before the style brackets, so anything the brackets assign is applied after it.
        slider->SetDefaults();
        Update(slider->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            // Horizontal sliders take their image from kHorzSliderImages by row position; vertical
            // sliders take the row's own image.
            P.LoadFromResource(Horizontal ? kHorzSliderImages[i] : row.Image, "gif");
            P.FrameCount = kKnobFrames;
            P.Font = row.CaptionFont.Font();
            // Vertical sliders keep the style's alignments unchanged.
            if (Horizontal)
                P.HAlign = 0, P.VAlign = 1;
        });
        Update(slider->SecondaryStyle, [&](TSPThemeControlStyle& S) {
            // Every slider row has a value font, unlike knobs.
            S.Font = row.ValueFont.Font();
            if (Horizontal)
                S.HAlign = 2, S.VAlign = 1;
        });
        Theme.List(Horizontal ? TThemeList::HorzSliders : TThemeList::VertSliders)
            .Add(std::move(slider));
    }
}

void AddSwitches(TSPTheme& Theme) {
    for (const TSwitchRow& row : kSwitches) {
        auto control = std::make_unique<TSPThemeSwitch>();
        control->Name = row.Name;
        Update(control->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            P.LoadFromResource(row.OffImage, "gif");
            P.Font = row.OffFont.Font();
        });
        Update(control->SecondaryStyle, [&](TSPThemeControlStyle& S) {
            S.LoadFromResource(row.OnImage, "gif");
            S.Font = row.OnFont.Font();
        });
        Theme.List(TThemeList::Switches).Add(std::move(control));
    }
}

void AddLabels(TSPTheme& Theme) {
    for (const TLabelRow& row : kLabels) {
        auto label = std::make_unique<TSPThemeLabel>();
        label->Name = row.Name;
        Update(label->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            P.LoadFromResource(row.Image, "gif");
            P.TileHorz = P.TileVert = true;
        });
        Update(label->SecondaryStyle,
               [&](TSPThemeControlStyle& S) { S.Font = row.TextFont.Font(); });
        Theme.List(TThemeList::Labels).Add(std::move(label));
    }
}

// Adds the three rows of one meter kind to list Which. IsLed, Horizontal and Frames are the same
// for all three rows.
void AddMeters(TSPTheme& Theme, TThemeList Which, const std::array<TMeterRow, 3>& Rows, bool IsLed,
               bool Horizontal, int Frames) {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        auto meter = std::make_unique<TSPThemeVUMeter>();
        meter->Name = Rows[i].Name;
        meter->IsLed = IsLed;
        meter->Horizontal = Horizontal;
        Update(meter->PrimaryStyle, [&](TSPThemeControlStyle& P) {
            P.LoadFromResource(Rows[i].Image, "gif");
            P.FrameCount = Frames;
            // Every meter image is drawn transparent, LEDs included.
            P.Transparent = true;
            P.Font = kMeterFonts[i].Font();
        });
        Theme.List(Which).Add(std::move(meter));
    }
}

} // namespace

// Builds all themes on each call and hands ownership of the whole set to the caller; nothing is
// cached here.
std::unique_ptr<TSPThemes> BuildBuiltinThemes() {
    auto themes = std::make_unique<TSPThemes>();
    for (int index = 0; index < kThemeCount; ++index) {
        // The theme's name is its entry in kThemeNames at this index.
        auto theme = std::make_unique<TSPTheme>(kThemeNames[index]);
        AddSurfaces(*theme, index);
        AddValueEdits(*theme, index);
        AddButtons(*theme, index);
        // The shared helpers take no index, so every theme gets its own copies of identical
        // entries.
        AddKnobs(*theme);
        AddSliders(*theme, false);
        // The horizontal sliders are added after the vertical ones, into their own list.
        AddSliders(*theme, true);
        AddSwitches(*theme);
        AddLabels(*theme);
        // LEDs are vertical and use 10 frames; the two VU meter lists differ only in orientation.
        AddMeters(*theme, TThemeList::Leds, kLeds, true, false, kLedFrames);
        AddMeters(*theme, TThemeList::VertMeters, kVertMeters, false, false, kMeterFrames);
        AddMeters(*theme, TThemeList::HorzMeters, kHorzMeters, false, true, kMeterFrames);
        themes->Items.push_back(std::move(theme));
    }
    return themes;
}

} // namespace brindle
