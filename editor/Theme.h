#pragma once
// The theme model: styles (how one look paints, from a skin image or from colours), theme
// controls (a named pair of styles per kind of visual element), themes (thirteen lists of theme
// controls) and the process-wide list of the five built-in themes, shared read-only by every
// instance. Drawing through the shared scratch image holds ThemeLock.

#include "editor/Surface.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TSPThemeControl;

// Each channel times Factor (a 32-bit float), rounded and clamped to 0..255.
TColor ScaleColor(TColor Color, float Factor);

// Index of the film-strip frame that shows the normalised value V: round((n - 1) * V), ties to
// even, clamped to the strip.
int FilmStripFrame(int FrameCount, double V);

class TSPThemeControlStyle {
public:
    explicit TSPThemeControlStyle(TSPThemeControl* Control = nullptr) : Owner(Control) {}

    bool AutoUpdate = true;
    bool Hollow = false;
    bool TileHorz = false;
    bool TileVert = false;
    std::uint8_t BorderWidth = 1;
    TColor DarkColor{68, 68, 68};
    TColor LightColor{102, 102, 102};
    TColor FillColor{85, 85, 85};
    TFont Font{"Arial", 8, 0, {204, 204, 204}};
    TImage Picture;
    std::uint8_t HAlign = 0;
    std::uint8_t VAlign = 0;
    std::int32_t FrameCount = 0;
    bool Transparent = false;
    std::string ResourceName;
    TColor OffTextColor{0, 0, 0};
    std::int16_t Gradient = 0;
    std::int16_t Bevel = 0;
    bool Procedural = false;
    std::int32_t UpdateCount = 0;
    // Copy of Picture that all drawing uses; with Transparent, KeyedBitmap is the same image
    // with the colour of its bottom-left pixel left out.
    TImage Bitmap;
    TImage KeyedBitmap;

    void SetFillColor(TColor C) { FillColor = C, Changed(); }
    void SetLightColor(TColor C) { LightColor = C, Changed(); }
    void SetDarkColor(TColor C) { DarkColor = C, Changed(); }
    void SetHAlign(std::uint8_t A) { HAlign = A, Changed(); }
    void SetVAlign(std::uint8_t A) { VAlign = A, Changed(); }
    void SetHollow(bool B) { Hollow = B, Changed(); }
    void SetTileHorz(bool B) { TileHorz = B, Changed(); }
    void SetTileVert(bool B) { TileVert = B, Changed(); }
    void SetFrameCount(std::int32_t N) { FrameCount = N, Changed(); }
    void SetOffTextColor(TColor C) { OffTextColor = C, Changed(); }
    void SetGradient(std::int16_t G);
    void SetBevel(std::int16_t B);
    void SetProcedural(bool B);
    // Takes effect at the next Changed.
    void SetTransparent(bool B) { Transparent = B; }

    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate() { --UpdateCount, Changed(); }
    void Changed();
    void ClearPicture();
    // Loads the named skin resource of the library ("gif" decodes GIF); a missing or undecodable
    // resource leaves the style as it is.
    void LoadFromResource(std::string_view Name, std::string_view Type);
    void RebuildBitmap();

    bool HasBitmap() const { return !Bitmap.Empty(); }
    // Rectangle of frame Index of a film strip within Bitmap.
    TRect FrameRect(int Index) const;
    // Draws Bitmap at (X, Y), keyed when Transparent.
    void DrawBitmap(TSurface& Surface, int X, int Y) const;
    // Fill or gradient, image and frame of this style in R.
    void PaintStyle(TSurface& Surface, const TRect& R) const;
    // The frame step of PaintStyle alone with the given colours.
    void PaintFrame(TSurface& Surface, const TRect& R, TColor Light, TColor Dark) const;

private:
    TSPThemeControl* Owner;
};

enum class TThemeKind : std::uint8_t {
    Fader,
    Switch,
    Button,
    ValueEdit,
    Label,
    Surface,
    VUMeter,
    Scope,
    Envelope
};

class TSPThemeControl {
public:
    explicit TSPThemeControl(TThemeKind Kind);
    virtual ~TSPThemeControl() = default;
    TSPThemeControl(const TSPThemeControl&) = delete;
    TSPThemeControl& operator=(const TSPThemeControl&) = delete;

    TThemeKind Kind() const { return ThemeKind; }
    // Drops both images, frame counts -1, resource names cleared.
    void Reset();
    // Name and both pictures cleared.
    void Clear();
    virtual void StyleChanged(TSPThemeControlStyle& /*Style*/) {}
    // The kind's default look.
    virtual void SetDefaults();
    // Paints PrimaryStyle into R and places Text inside it with SecondaryStyle's font and
    // alignment; R grows by the text.
    void PaintBackground(TSurface& Surface, TRect& R, std::string_view Text = {}) const;

    std::string Name;
    TSPThemeControlStyle PrimaryStyle{this};
    TSPThemeControlStyle SecondaryStyle{this};

protected:
    void ApplyCommonDefaults();

private:
    TThemeKind ThemeKind;
};

class TSPThemeFader : public TSPThemeControl {
public:
    TSPThemeFader();
    void SetDefaults() override;

    bool IsSlider = true;
    bool Horizontal = false;
    std::uint8_t PointerStyle = 1; // 0 dot, 1 line, 2 none
    std::int32_t PointerWidth = 2;
    TColor PointerColor{255, 255, 255};
};

class TSPThemeSwitch : public TSPThemeControl {
public:
    TSPThemeSwitch();
    void SetDefaults() override;
};

class TSPThemeButton : public TSPThemeControl {
public:
    TSPThemeButton() : TSPThemeControl(TThemeKind::Button) { SetDefaults(); }
};

class TSPThemeValueEdit : public TSPThemeControl {
public:
    TSPThemeValueEdit();
    void SetDefaults() override;
};

class TSPThemeLabel : public TSPThemeControl {
public:
    TSPThemeLabel();
    void SetDefaults() override;
};

class TSPThemeSurface : public TSPThemeControl {
public:
    TSPThemeSurface();
    void SetDefaults() override;
};

class TSPThemeVUMeter : public TSPThemeControl {
public:
    TSPThemeVUMeter();
    void SetDefaults() override;

    bool IsLed = false;
    bool Horizontal = false;
};

class TSPThemeScope : public TSPThemeControl {
public:
    TSPThemeScope() : TSPThemeControl(TThemeKind::Scope) { SetDefaults(); }
};

class TSPThemeEnvelope : public TSPThemeControl {
public:
    TSPThemeEnvelope() : TSPThemeControl(TThemeKind::Envelope) { SetDefaults(); }
};

// An ordered, owning list of theme controls of one kind; a style index is a position in it.
class TSPThemeControlList {
public:
    std::vector<std::unique_ptr<TSPThemeControl>> Items;
    int Count() const { return int(Items.size()); }
    TSPThemeControl* Add(std::unique_ptr<TSPThemeControl> Item);
};

// Element N of List; N outside the list wraps by the remainder (its sign that of N) when that
// lands inside, else none.
TSPThemeControl* StyleAt(const TSPThemeControlList& List, int N);

// The thirteen lists of a theme, in the theme's order.
enum class TThemeList : std::uint8_t {
    Switches,
    HorzSliders,
    Knobs,
    VertSliders,
    Labels,
    HorzMeters,
    Leds,
    VertMeters,
    Surfaces,
    Buttons,
    Envelopes,
    ValueEdits,
    Scopes,
    Count
};

class TSPTheme {
public:
    explicit TSPTheme(std::string ThemeName) : Name(std::move(ThemeName)) {}
    std::string Name;
    TSPThemeControlList Lists[int(TThemeList::Count)];
    TSPThemeControlList& List(TThemeList Which) { return Lists[int(Which)]; }
    const TSPThemeControlList& List(TThemeList Which) const { return Lists[int(Which)]; }
};

class TSPThemes {
public:
    std::vector<std::unique_ptr<TSPTheme>> Items;
    int Count() const { return int(Items.size()); }
    const TSPTheme* At(int Index) const {
        return Index >= 0 && Index < Count() ? Items[std::size_t(Index)].get() : nullptr;
    }
};

// The process-wide built-in themes, built on first use and never changed afterwards.
const TSPThemes& Themes();
// Builds the five built-in themes (also used by tests to check a fresh build).
std::unique_ptr<TSPThemes> BuildBuiltinThemes();

// Guards ScratchBitmap, the image every editor of the process cuts film-strip frames into.
// Taken after GuiLock, never before.
std::recursive_mutex& ThemeLock();
TImage& ScratchBitmap();

// ---- Theme selection ----

inline constexpr int kDefaultTheme = 1;

// The theme number an instance's editor uses for its local setting (0 global, 1 default, 2..6
// themes 0..4) and the process-wide global setting (100 default, 101..105 themes 0..4).
int ResolveEffectiveTheme(int LocalThemeSetting, int GlobalThemeSetting);

} // namespace brindle
