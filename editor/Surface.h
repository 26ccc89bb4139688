#pragma once
// The editor's drawing layer: 24-bit off-screen images and the few operations the themes and
// controls paint with (rectangle fills, 1-pixel lines, ellipses, vertical gradients, bevel
// frames, text with a transparent background, text measurement, image blits with a colour key),
// all over cairo image surfaces. Fills and frames land on whole pixels; text is antialiased.
// Nothing here needs a display: images are written to PNG directly.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace brindle {

struct TColor {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(TColor, TColor) = default;
};

// Left, top, right, bottom in pixels; right and bottom exclusive. (-1, -1, -1, -1) is "none".
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsNone() const { return Left == -1 && Top == -1 && Right == -1 && Bottom == -1; }
    bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool Intersects(const TRect& Other) const {
        return Left < Other.Right && Other.Left < Right && Top < Other.Bottom && Other.Top < Bottom;
    }
    TRect Inflated(int D) const { return {Left - D, Top - D, Right + D, Bottom + D}; }
    TRect Offset(int X, int Y) const { return {Left + X, Top + Y, Right + X, Bottom + Y}; }
    // Union with Other; an empty rectangle (no area) adds nothing.
    void Grow(const TRect& Other);
    friend bool operator==(const TRect&, const TRect&) = default;
    static constexpr TRect None() { return {-1, -1, -1, -1}; }
};

// The editor zooms the editor supports, in percent.
inline constexpr int kZoomSteps[] = {100, 150, 200};
bool IsEditorZoom(int Percent);
// An editor length or coordinate at a zoom: the image pixel it starts in (rounded down).
int Zoomed(int Editor, int Percent);
// The image pixels that cover the editor rectangle R at a zoom.
TRect ZoomedRect(const TRect& R, int Percent);
// The editor pixel that covers an image (window) pixel at a zoom.
int Unzoomed(int Image, int Percent);

// Style bits of a font.
inline constexpr std::uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4,
                              kFontStrikeOut = 8;

// A face name as the themes spell it, a size in points, style bits and a colour.
struct TFont {
    std::string Name = "Arial";
    int Size = 8;
    std::uint8_t Style = 0;
    TColor Color{204, 204, 204};
};

// Pixel height of a point size on the editor's 96 pixels-per-inch screen.
int FontPixelHeight(int Points);
// The installed free face that stands in for a face name ("Arial", "Tahoma", ...).
const char* FontFamilyFor(std::string_view FaceName);

// A 24-bit image (cairo RGB24) or, once keyed, an image with a 1-bit alpha (cairo ARGB32).
class TImage {
public:
    TImage() = default;
    TImage(int Width, int Height, bool Alpha = false);
    TImage(const TImage& Other);
    TImage& operator=(const TImage& Other);
    TImage(TImage&& Other) noexcept;
    TImage& operator=(TImage&& Other) noexcept;
    ~TImage();

    bool Empty() const { return Surface == nullptr; }
    int Width() const;
    int Height() const;
    bool HasAlpha() const;
    TColor PixelAt(int X, int Y) const;
    bool IsTransparentAt(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    // A copy of the rectangle Part (clipped to the image), opaque.
    TImage Cut(const TRect& Part) const;
    // A copy in which every pixel of the colour of the bottom-left pixel is transparent.
    TImage KeyedByBottomLeft() const;
    bool WritePng(const std::string& Path) const;
    static TImage ReadPng(const std::string& Path);

    cairo_surface_t* Handle() const { return Surface; }

private:
    cairo_surface_t* Surface = nullptr;
};

// Decodes a GIF file held in memory (the first image) into a 24-bit image; empty on failure.
TImage DecodeGif(std::span<const std::uint8_t> Bytes);

// Every text drawn on this thread while a watch lives, with the rectangle it takes (editor
// pixels, measured as layout measures it): how the layout checks find text that overlaps or is
// cut. Watches nest; the innermost one sees the text.
class TTextWatch {
public:
    struct TEntry {
        std::string Text;
        TRect Box;
    };
    TTextWatch();
    ~TTextWatch();
    TTextWatch(const TTextWatch&) = delete;
    TTextWatch& operator=(const TTextWatch&) = delete;

    std::vector<TEntry> Entries;

private:
    TTextWatch* Outer = nullptr;
};

// A drawing context on an image. Coordinates are editor pixels: image pixels at 100 %; at
// another zoom (the editor's zoom) every operation lands on an image that much larger, text
// and lines drawn at that size and images scaled smoothly.
class TSurface {
public:
    explicit TSurface(TImage& Target, int ZoomPercent = 100);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    TImage& Image() { return Target; }
    int Width() const { return Target.Width(); }
    int Height() const { return Target.Height(); }
    int Zoom() const { return ZoomPercent; }

    void FillRect(const TRect& R, TColor Color);
    // Fills line by line: line i has Color scaled by StartFactor + i * FactorStep, each channel
    // rounded (a vertical gradient).
    void FillVerticalGradient(const TRect& R, TColor Color, double StartFactor, double FactorStep);
    // One ring on the rectangle's edge: top and left in Light, right and bottom in Dark; the
    // top-right corner belongs to the right edge, the bottom-left to the left edge.
    void BevelRing(const TRect& R, TColor Light, TColor Dark);
    // Outline one pixel wide just inside the rectangle.
    void FrameRect(const TRect& R, TColor Color);
    // A line of Width pixels from (X1, Y1) towards (X2, Y2), end point excluded.
    void Line(int X1, int Y1, int X2, int Y2, TColor Color, int Width = 1);
    // Ellipse inside the bounding rectangle: filled with Brush, outlined 1 pixel in Pen.
    void Ellipse(const TRect& Bounds, TColor Pen, TColor Brush);

    void SelectFont(const TFont& Font);
    void SetTextColor(TColor Color) { TextColor = Color; }
    // Width and height in pixels of Text in the selected font.
    void MeasureText(std::string_view Text, int& Width, int& Height);
    // Text with its top-left corner at (X, Y), background left as it is.
    void DrawText(int X, int Y, std::string_view Text);

    // Draws Source (or its Part) with its top-left corner at (X, Y); transparent pixels of a
    // keyed image are left out.
    void DrawImage(const TImage& Source, int X, int Y);
    void DrawImagePart(const TImage& Source, const TRect& Part, int X, int Y);
    // Copies the rectangle R from Source, an image of the same size as this surface's (both at
    // this surface's zoom), onto this surface.
    void CopyFrom(const TImage& Source, const TRect& R);

    // Limits drawing to R until the matching PopClip.
    void PushClip(const TRect& R);
    void PopClip();

private:
    TImage& Target;
    int ZoomPercent = 100;
    cairo_t* Context;
    TFont CurrentFont;
    TColor TextColor{0, 0, 0};
};

} // namespace brindle
