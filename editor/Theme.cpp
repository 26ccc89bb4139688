/*
 * Builds and paints the looks of the theme controls. Each style holds colours, a font, a source
 * picture and the bitmaps made from it. Setters and loaders go through Changed, which rebuilds the
 * bitmaps and notifies the owner unless updates are held back. A control kind sets its defaults by
 * applying the common look and then its own look to both styles, so a kind's table names only the
 * fields it changes. PaintStyle draws a style into a rectangle as a fill or gradient, then a
 * placed or tiled bitmap, then bevel rings. The file also holds the process-wide themes, their
 * lock, a shared scratch image and the resolution of theme settings.
 */
#include "editor/Theme.h"

#include "editor/ThemePaint.h"
#include "framework/Settings.h"
#include "resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brindle {

TColor ScaleColor(TColor Color, float Factor) {
    const auto scale = [Factor](std::uint8_t Channel) {
        // Each channel is multiplied, rounded to the nearest integer and clamped to 0..255. For
        // example, 85 at 1.2 gives 102, and 200 at 1.5 gives 255 after clamping.
        return std::uint8_t(std::clamp(std::nearbyint(float(Channel) * Factor), 0.0f, 255.0f));
    };
    return {scale(Color.R), scale(Color.G), scale(Color.B)};
}

int FilmStripFrame(int FrameCount, double V) {
    // An empty strip, or a NaN or infinite value, selects frame 0.
    if (FrameCount < 1 || !std::isfinite(V))
        return 0;
    const double index = std::nearbyint(double(FrameCount - 1) * V); // ties to even
    // With 5 frames, V = 0.375 gives 1.5, which rounds to 2, and V = 0.625 gives 2.5, which also
    // rounds to 2. V outside 0..1 is clamped, so V = 2 gives frame 4.
    return int(std::clamp(index, 0.0, double(FrameCount - 1)));
}

// ---- TSPThemeControlStyle ----

void TSPThemeControlStyle::SetGradient(std::int16_t G) {
    // Changed runs only when the value actually differs, so setting the same value causes no
    // rebuild.
    if (G != Gradient)
        Gradient = G, Changed();
}

void TSPThemeControlStyle::SetBevel(std::int16_t B) {
    if (B != Bevel)
        Bevel = B, Changed();
}

void TSPThemeControlStyle::SetProcedural(bool B) {
    if (B != Procedural)
        Procedural = B, Changed();
}

void TSPThemeControlStyle::Changed() {
    // Nothing is rebuilt while an update is pending or auto-update is off. The bitmaps are rebuilt
    // before the owner is told, so the owner sees them current.
    if (UpdateCount != 0 || !AutoUpdate)
        return;
    RebuildBitmap();
    if (Owner)
        Owner->StyleChanged(*this);
}

void TSPThemeControlStyle::ClearPicture() {
    // Does not call Changed; Bitmap and KeyedBitmap keep the old image until the next rebuild.
    ResourceName.clear();
    Picture = TImage();
}

void TSPThemeControlStyle::LoadFromResource(std::string_view Name, std::string_view Type) {
    const std::span<const std::uint8_t> bytes = FindResource(Name);
    // A missing resource, a non-GIF type or a failed decode returns without touching the current
    // picture or name.
    if (bytes.empty())
        return;
    // Only GIF skins are carried; other types are not decoded here.
    if (Type != "gif")
        return;
    TImage decoded = DecodeGif(bytes);
    if (decoded.Empty())
        return;
    Picture = std::move(decoded);
    // Records the name with its type, for example "name.gif".
    ResourceName = std::string(Name) + "." + std::string(Type);
    Changed();
}

void TSPThemeControlStyle::RebuildBitmap() {
    // Both bitmaps are dropped first, so an empty picture leaves both empty.
    Bitmap = TImage();
    KeyedBitmap = TImage();
    if (Picture.Empty())
        return;
    Bitmap = Picture;
    // A film strip is keyed frame by frame when it is drawn; single images once, here.
    if (Transparent && FrameCount < 2)
        KeyedBitmap = Bitmap.KeyedByBottomLeft();
}

TRect TSPThemeControlStyle::FrameRect(int Index) const {
    // A strip wider than it is tall is split into columns, otherwise into rows. For example, 300 x
    // 50 with 6 frames gives width 50 and frame 2 = {100, 0, 150, 50}. The remainder of the
    // integer division is left unused, and Index is not range-checked.
    const int n = std::max(FrameCount, 1);
    if (Bitmap.Width() > Bitmap.Height()) {
        const int width = Bitmap.Width() / n;
        return {Index * width, 0, Index * width + width, Bitmap.Height()};
    }
    const int height = Bitmap.Height() / n;
    return {0, Index * height, Bitmap.Width(), Index * height + height};
}

void TSPThemeControlStyle::DrawBitmap(TSurface& Surface, int X, int Y) const {
    // Uses the keyed copy when there is one, so transparent single images drop their key colour.
    Surface.DrawImage(KeyedBitmap.Empty() ? Bitmap : KeyedBitmap, X, Y);
}

void TSPThemeControlStyle::PaintFrame(TSurface& Surface, const TRect& R, TColor Light,
                                      TColor Dark) const {
    // Draws BorderWidth rings, each one pixel further inside; a width of 0 draws no frame.
    for (int i = 0; i < BorderWidth; ++i)
        Surface.BevelRing(R.Inflated(-i), Light, Dark);
}

void TSPThemeControlStyle::PaintStyle(TSurface& Surface, const TRect& R) const {
    TColor light = LightColor, dark = DarkColor;
    // A non-zero Bevel replaces LightColor and DarkColor with FillColor brightened and darkened by
    // Bevel percent.
    if (Bevel != 0) {
        light = ScaleColor(FillColor, 1.0f + Bevel / 100.0f);
        dark = ScaleColor(FillColor, 1.0f - Bevel / 100.0f);
    }
    if (!Hollow) {
        if (Gradient == 0) {
            Surface.FillRect(R, FillColor);
        } else if (R.Height() > 0) {
            // Gradient is a percentage spread over the height. With Gradient 50 and a height of
            // 10, the step is 0.05: a positive value runs from 1.0 at the top down to 0.55 on the
            // last line, and a negative one from 0.5 up to 0.95.
            const double amount = std::abs(Gradient) / 100.0, step = amount / R.Height();
            if (Gradient > 0)
                Surface.FillVerticalGradient(R, FillColor, 1.0, -step);
            else
                Surface.FillVerticalGradient(R, FillColor, 1.0 - amount, step);
        }
        // A hollow style skips both the fill and the bitmap, but its frame is still painted.
        if (HasBitmap() && !Procedural) {
            const int w = Bitmap.Width(), h = Bitmap.Height();
            const auto alignedX = [&] {
                // HAlign 0 places at the left, 2 at the right and any other value centres; VAlign
                // works the same way for top, bottom and centre.
                return HAlign == 0   ? R.Left
                       : HAlign == 2 ? R.Right - w
                                     : R.Left + (R.Width() - w) / 2;
            };
            const auto alignedY = [&] {
                return VAlign == 0   ? R.Top
                       : VAlign == 2 ? R.Bottom - h
                                     : R.Top + (R.Height() - h) / 2;
            };
            if (TileHorz && TileVert) {
                // Tiling in both directions is clipped to R and draws the unkeyed Bitmap. Tiling
                // in one direction below is not clipped and uses the keyed copy.
                Surface.PushClip(R);
                for (int y = R.Top; y < R.Bottom; y += h)
                    for (int x = R.Left; x < R.Right; x += w)
                        Surface.DrawImage(Bitmap, x, y); // tiles are opaque
                Surface.PopClip();
            } else if (TileHorz) {
                for (int x = R.Left; x < R.Right; x += w)
                    DrawBitmap(Surface, x, alignedY());
            } else if (TileVert) {
                for (int y = R.Top; y < R.Bottom; y += h)
                    DrawBitmap(Surface, alignedX(), y);
            } else {
                DrawBitmap(Surface, alignedX(), alignedY());
            }
        }
    }
    // The frame is drawn last, over any fill and bitmap.
    PaintFrame(Surface, R, light, dark);
}

// ---- Theme controls and their default looks ----

namespace {

// One row of a default look: the fields it names; the others keep their value.
struct TLook {
    // Fields are listed in the order the look tables below initialise them positionally.
    std::optional<TColor> Fill, Light, Dark, OffText;
    std::optional<int> Border;
    std::optional<TFont> Font;
    std::optional<bool> Hollow, Transparent;
    std::optional<int> HAlign, VAlign, Frames;
};

void Apply(TSPThemeControlStyle& Style, const TLook& Look) {
    if (Look.Fill)
        Style.FillColor = *Look.Fill;
    if (Look.Light)
        Style.LightColor = *Look.Light;
    if (Look.Dark)
        Style.DarkColor = *Look.Dark;
    if (Look.OffText)
        Style.OffTextColor = *Look.OffText;
    if (Look.Border)
        Style.BorderWidth = std::uint8_t(*Look.Border);
    if (Look.Font)
        Style.Font = *Look.Font;
    if (Look.Hollow)
        Style.Hollow = *Look.Hollow;
    if (Look.Transparent)
        Style.Transparent = *Look.Transparent;
    if (Look.HAlign)
        Style.HAlign = std::uint8_t(*Look.HAlign);
    if (Look.VAlign)
        Style.VAlign = std::uint8_t(*Look.VAlign);
    if (Look.Frames)
        Style.FrameCount = *Look.Frames;
    // A single Changed call after all fields are set, so a look causes at most one rebuild.
    Style.Changed();
}

constexpr TColor kGrey0{0, 0, 0}, kGrey34{34, 34, 34}, kGrey170{170, 170, 170},
    kGrey204{204, 204, 204};
const TFont kArial8{"Arial", 8, 0, kGrey204};
const TFont kSmallFonts7{"Small Fonts", 7, 0, kGrey204};

struct TKindLook {
    TLook Primary, Secondary;
};

// Each row gives, in order, Fill, Light, Dark, OffText, Border, Font, Hollow, Transparent, HAlign,
// VAlign and Frames; {} leaves the field as the common look set it.
const TKindLook kCommonLook{
    {TColor{85, 85, 85}, kGrey0, kGrey0, kGrey0, 1, kArial8, false, false, 1, 0, 1},
    {TColor{153, 153, 153}, kGrey170, kGrey34, kGrey0, 2, kSmallFonts7, false, false, 1, 0, 1}};
const TKindLook kKnobLook{
    {TColor{85, 85, 85}, TColor{119, 119, 119}, kGrey0, {}, 1, kArial8, true, true, 1, 0, {}},
    {TColor{255, 255, 255}, kGrey170, kGrey34, {}, 1, kSmallFonts7, false, true, 1, 2, {}}};
const TKindLook kSliderLook{
    {TColor{85, 85, 85}, kGrey0, kGrey0, {}, 1, kArial8, true, true, 1, 0, {}},
    {TColor{153, 153, 153}, kGrey170, kGrey34, {}, 1, kSmallFonts7, true, true, 1, 2, {}}};
const TKindLook kSwitchLook{
    {kGrey0, TColor{119, 119, 119}, TColor{119, 119, 119}, {}, 1, kArial8, true, true, 1, 0, {}},
    {TColor{0, 255, 0},
     kGrey0,
     TColor{119, 119, 119},
     {},
     1,
     TFont{"Arial", 8, kFontBold | kFontUnderline, kGrey204},
     true,
     true,
     2,
     {},
     {}}};
const TKindLook kLabelLook{
    {TColor{210, 210, 210}, TColor{51, 51, 51}, kGrey0, {}, 1, {}, false, false, {}, {}, {}},
    {TColor{255, 255, 255},
     {},
     {},
     {},
     0,
     TFont{"Arial", 10, kFontBold, {68, 68, 68}},
     {},
     {},
     1,
     1,
     {}}};
const TKindLook kMeterLook{
    {kGrey0, TColor{68, 68, 68}, TColor{68, 68, 68}, {}, 1, {}, true, true, 1, 0, {}},
    {TColor{0, 255, 0}, kGrey0, kGrey0, {}, 0, {}, true, true, 1, 2, {}}};
const TKindLook kSurfaceLook{{TColor{204, 204, 204},
                              TColor{221, 221, 221},
                              TColor{187, 187, 187},
                              {},
                              1,
                              {},
                              false,
                              false,
                              {},
                              {},
                              {}},
                             {TColor{51, 51, 51},
                              {},
                              {},
                              {},
                              0,
                              TFont{"Arial", 10, kFontBold, {68, 68, 68}},
                              true,
                              {},
                              0,
                              0,
                              {}}};
const TKindLook kValueEditLook{{TColor{255, 255, 255},
                                kGrey0,
                                kGrey0,
                                {},
                                0,
                                TFont{"Arial", 8, 0, kGrey0},
                                false,
                                false,
                                1,
                                0,
                                1},
                               {TColor{238, 238, 238}, kGrey170, kGrey34, TColor{238, 238, 238}, 0,
                                TFont{"Small Fonts", 7, 0, kGrey0}, false, false, 1, 1, 1}};

// Both styles are updated, each rebuilding its own bitmaps through Apply.
void ApplyKindLook(TSPThemeControl& Control, const TKindLook& Look) {
    Apply(Control.PrimaryStyle, Look.Primary);
    Apply(Control.SecondaryStyle, Look.Secondary);
}

} // namespace

TSPThemeControl::TSPThemeControl(TThemeKind Kind) : ThemeKind(Kind) {}

void TSPThemeControl::Reset() {
    // Only the pictures and FrameCount are reset; colours, fonts and other fields keep their
    // values.
    for (TSPThemeControlStyle* style : {&PrimaryStyle, &SecondaryStyle}) {
        style->ClearPicture();
        style->FrameCount = -1;
        style->Changed();
    }
}

// Clears the name and the pictures but, unlike Reset, keeps FrameCount.
void TSPThemeControl::Clear() {
    Name.clear();
    for (TSPThemeControlStyle* style : {&PrimaryStyle, &SecondaryStyle}) {
        style->ClearPicture();
        style->Changed();
    }
}

void TSPThemeControl::ApplyCommonDefaults() {
    // Pictures are cleared before the look is applied, so the Changed inside Apply rebuilds empty
    // bitmaps.
    PrimaryStyle.ClearPicture();
    SecondaryStyle.ClearPicture();
    ApplyKindLook(*this, kCommonLook);
}

void TSPThemeControl::SetDefaults() {
    ApplyCommonDefaults();
}

void TSPThemeControl::PaintBackground(TSurface& Surface, TRect& R, std::string_view Text) const {
    PrimaryStyle.PaintStyle(Surface, R);
    if (Text.empty())
        return;
    Surface.SelectFont(SecondaryStyle.Font);
    Surface.SetTextColor(SecondaryStyle.Font.Color);
    // Text is placed 3 pixels inside R. R then grows only if PlaceText leaves inner reaching
    // outside it.
    TRect inner = R.Inflated(-3);
    PlaceText(Surface, inner, true, SecondaryStyle.HAlign, SecondaryStyle.VAlign, Text);
    R.Grow(inner);
}

TSPThemeFader::TSPThemeFader() : TSPThemeControl(TThemeKind::Fader) {
    // SetDefaults here applies the knob look. IsSlider is set true afterwards without reapplying,
    // so later SetDefaults calls give the slider look.
    IsSlider = false; // a fader starts with the knob look
    SetDefaults();
    IsSlider = true;
}

void TSPThemeFader::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, IsSlider ? kSliderLook : kKnobLook);
}

TSPThemeSwitch::TSPThemeSwitch() : TSPThemeControl(TThemeKind::Switch) {
    SetDefaults();
}

void TSPThemeSwitch::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, kSwitchLook);
}

TSPThemeValueEdit::TSPThemeValueEdit() : TSPThemeControl(TThemeKind::ValueEdit) {
    SetDefaults();
}

void TSPThemeValueEdit::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, kValueEditLook);
}

TSPThemeLabel::TSPThemeLabel() : TSPThemeControl(TThemeKind::Label) {
    SetDefaults();
}

void TSPThemeLabel::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, kLabelLook);
}

TSPThemeSurface::TSPThemeSurface() : TSPThemeControl(TThemeKind::Surface) {
    SetDefaults();
}

void TSPThemeSurface::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, kSurfaceLook);
}

TSPThemeVUMeter::TSPThemeVUMeter() : TSPThemeControl(TThemeKind::VUMeter) {
    SetDefaults();
}

void TSPThemeVUMeter::SetDefaults() {
    ApplyCommonDefaults();
    ApplyKindLook(*this, kMeterLook);
}

// ---- Lists ----

TSPThemeControl* TSPThemeControlList::Add(std::unique_ptr<TSPThemeControl> Item) {
    Items.push_back(std::move(Item));
    return Items.back().get();
}

TSPThemeControl* StyleAt(const TSPThemeControlList& List, int N) {
    const int count = List.Count();
    if (count == 0)
        return nullptr;
    if (N >= 0 && N < count)
        return List.Items[std::size_t(N)].get();
    // In C++ the remainder takes the sign of N. With 4 items, N = 9 wraps to 1 and N = -4 gives 0,
    // but N = -5 gives -1 and so returns nullptr.
    const int wrapped = N % count; // sign of N
    return wrapped >= 0 && wrapped < count ? List.Items[std::size_t(wrapped)].get() : nullptr;
}

// ---- Process-wide themes ----

const TSPThemes& Themes() {
    // Built on the first call and kept until the process exits; the static initialisation runs
    // once even when several threads call at the same time.
    static const std::unique_ptr<TSPThemes> themes = BuildBuiltinThemes();
    return *themes;
}

std::recursive_mutex& ThemeLock() {
    // Recursive, so a thread that already holds it can lock it again.
    static std::recursive_mutex lock;
    return lock;
}

TImage& ScratchBitmap() {
    // A 100 x 100 white image created on first use and shared by every caller.
    static TImage scratch = [] {
        TImage image(100, 100);
        TSurface(image).FillRect({0, 0, 100, 100}, {255, 255, 255});
        return image;
    }();
    return scratch;
}

// ---- Theme selection ----

int ResolveEffectiveTheme(int LocalThemeSetting, int GlobalThemeSetting) {
    using namespace theme_setting;
    const auto theme = [](int Setting, int First, int Last) {
        // A setting inside its range becomes a zero-based theme index, for example FirstLocal + 2
        // gives 2; anything outside the range gives kDefaultTheme.
        return Setting >= First && Setting <= Last ? Setting - First : kDefaultTheme;
    };
    // Only the UseGlobal local setting defers to the global setting; any other local value is
    // resolved against the local range.
    if (LocalThemeSetting == UseGlobal)
        return theme(GlobalThemeSetting, FirstGlobal, kLastGlobal);
    return theme(LocalThemeSetting, FirstLocal, kLastLocal);
}

} // namespace brindle
