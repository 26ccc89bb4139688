/*
 * Provides the editor's raster drawing on cairo image surfaces. Zoom helpers convert between
 * editor (unzoomed) coordinates and image pixels, rounding towards negative infinity. TImage owns
 * one cairo image surface, copies it deeply, and reads and writes its 32-bit pixels row by row
 * through Row, with a flush before CPU access and a mark_dirty after writes. PNG and GIF loaders
 * produce TImages. TSurface wraps a cairo context over a TImage that draws in editor coordinates
 * scaled by the zoom, while a thread-local chain of TTextWatch objects records each text drawn
 * with its rectangle.
 */
#include "editor/Surface.h"

#include <cairo.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace brindle {
namespace {

// Converts font points to pixels as Points * 96 / 72.
constexpr int kScreenPixelsPerInch = 96;

// The theme face names and the installed free faces (fonts-liberation, fonts-dejavu-extra) that
// stand in for them, chosen so that every caption and choice name fits its control: Arial's
// metric twin, and narrow faces for the small faces of the value boxes and captions (the wide
// DejaVu Sans cut choice names until two read alike). Lookups ignore case; an unknown name gets
// the first row's face.
struct TFaceMapping {
    std::string_view FaceName;
    const char* Family;
};
// The first row's family is also the fallback for names not in the table.
constexpr std::array<TFaceMapping, 5> kFaceMappings{{
    {"Arial", "Liberation Sans"},
    {"Tahoma", "Liberation Sans Narrow"},
    {"Verdana", "DejaVu Sans Condensed"},
    {"Trebuchet Ms", "DejaVu Sans Condensed"},
    {"Small Fonts", "DejaVu Sans Condensed"},
}};

// ASCII case folding; the cast to unsigned char keeps std::tolower defined for bytes above 127.
bool SameIgnoringCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) ==
                      std::tolower(static_cast<unsigned char>(Y));
           });
}

void SetSource(cairo_t* Context, TColor Color) {
    cairo_set_source_rgb(Context, Color.R / 255.0, Color.G / 255.0, Color.B / 255.0);
}

// Rounds and clamps: channel 200 at factor 1.5 gives 300, which becomes 255.
std::uint8_t ScaleChannel(std::uint8_t Channel, double Factor) {
    return std::uint8_t(std::clamp(std::nearbyint(Channel * Factor), 0.0, 255.0));
}

// Uses the surface stride, which may exceed width * 4, so rows must be addressed through it. The
// ptrdiff_t product keeps the offset from overflowing int.
std::uint32_t* Row(cairo_surface_t* Surface, int Y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Surface) +
                                            std::ptrdiff_t(Y) *
                                                cairo_image_surface_get_stride(Surface));
}

} // namespace

// Sets the rectangle to the bounding box of both. An empty Other changes nothing, and an empty
// this takes Other as it is.
void TRect::Grow(const TRect& Other) {
    if (Other.Width() <= 0 || Other.Height() <= 0)
        return;
    if (Width() <= 0 || Height() <= 0) {
        *this = Other;
        return;
    }
    Left = std::min(Left, Other.Left);
    Top = std::min(Top, Other.Top);
    Right = std::max(Right, Other.Right);
    Bottom = std::max(Bottom, Other.Bottom);
}

bool IsEditorZoom(int Percent) {
    return std::find(std::begin(kZoomSteps), std::end(kZoomSteps), Percent) != std::end(kZoomSteps);
}

namespace {

// Rounds towards negative infinity for positive B: -7 / 2 gives -((7 + 1) / 2) = -4 instead of
// C++'s -3.
int FloorDivide(int A, int B) {
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

} // namespace

// Example: Zoomed(-1, 150) is floor(-1.5) = -2 and Zoomed(233, 150) is 349.
int Zoomed(int Editor, int Percent) {
    return FloorDivide(Editor * Percent, 100);
}

// The left and top are floored and the right and bottom are rounded up, so the result covers every
// image pixel the rectangle touches: {1,1,3,3} at 150 becomes {1,1,5,5}.
TRect ZoomedRect(const TRect& R, int Percent) {
    const auto up = [Percent](int V) { return -FloorDivide(-V * Percent, 100); };
    return {Zoomed(R.Left, Percent), Zoomed(R.Top, Percent), up(R.Right), up(R.Bottom)};
}

// The floored inverse of Zoomed: Unzoomed(5, 150) = floor(500 / 150) = 3. Percent must not be
// zero.
int Unzoomed(int Image, int Percent) {
    return FloorDivide(Image * 100, Percent);
}

// 9 points give exactly 12 pixels, and 8 points give 10.67, rounded to 11.
int FontPixelHeight(int Points) {
    return int(std::lround(Points * double(kScreenPixelsPerInch) / 72.0));
}

const char* FontFamilyFor(std::string_view FaceName) {
    for (const TFaceMapping& mapping : kFaceMappings)
        if (SameIgnoringCase(mapping.FaceName, FaceName))
            return mapping.Family;
    return kFaceMappings[0].Family;
}

// ---- TImage ----

TImage::TImage(int Width, int Height, bool Alpha) {
    // Zero or negative sizes become 1 by 1, so a constructed image always has a surface. Without
    // Alpha the format is RGB24, which ignores the top byte.
    Surface = cairo_image_surface_create(Alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                         std::max(Width, 1), std::max(Height, 1));
    cairo_surface_flush(Surface);
    // New image surfaces are cleared to zero: black, and transparent when they carry alpha.
}

TImage::TImage(const TImage& Other) {
    *this = Other;
}

// Builds the copy in a local first and then swaps, so the old surface is freed by the local's
// destructor and self-assignment is handled. Rows are copied one by one because the two strides
// may differ; both formats use 4 bytes per pixel. An empty source leaves this empty.
TImage& TImage::operator=(const TImage& Other) {
    if (this == &Other)
        return *this;
    TImage copy;
    if (!Other.Empty()) {
        copy = TImage(Other.Width(), Other.Height(), Other.HasAlpha());
        cairo_surface_flush(Other.Surface);
        for (int y = 0; y < Other.Height(); ++y)
            std::memcpy(Row(copy.Surface, y), Row(Other.Surface, y),
                        std::size_t(Other.Width()) * 4);
        cairo_surface_mark_dirty(copy.Surface);
    }
    std::swap(Surface, copy.Surface);
    return *this;
}

TImage::TImage(TImage&& Other) noexcept : Surface(std::exchange(Other.Surface, nullptr)) {}

// The moved-from image receives this image's old surface and frees it when destroyed.
TImage& TImage::operator=(TImage&& Other) noexcept {
    std::swap(Surface, Other.Surface);
    return *this;
}

TImage::~TImage() {
    if (Surface)
        cairo_surface_destroy(Surface);
}

int TImage::Width() const {
    return Surface ? cairo_image_surface_get_width(Surface) : 0;
}

int TImage::Height() const {
    return Surface ? cairo_image_surface_get_height(Surface) : 0;
}

bool TImage::HasAlpha() const {
    return Surface && cairo_image_surface_get_format(Surface) == CAIRO_FORMAT_ARGB32;
}

// Outside the image, or with no surface, it returns a default TColor. For an image with alpha, the
// channels are cairo's premultiplied values.
TColor TImage::PixelAt(int X, int Y) const {
    if (!Surface || X < 0 || Y < 0 || X >= Width() || Y >= Height())
        return {};
    cairo_surface_flush(Surface);
    const std::uint32_t pixel = Row(Surface, Y)[X];
    return {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)};
}

// Always false for images without alpha, where every pixel counts as opaque.
bool TImage::IsTransparentAt(int X, int Y) const {
    if (!HasAlpha() || X < 0 || Y < 0 || X >= Width() || Y >= Height())
        return false;
    cairo_surface_flush(Surface);
    return (Row(Surface, Y)[X] >> 24) == 0;
}

void TImage::SetPixel(int X, int Y, TColor Color) {
    if (!Surface || X < 0 || Y < 0 || X >= Width() || Y >= Height())
        return;
    cairo_surface_flush(Surface);
    // Writes an opaque pixel, 0xAARRGGBB in native byte order. mark_dirty tells cairo the memory
    // changed behind its back.
    Row(Surface, Y)[X] =
        0xFF000000u | (std::uint32_t(Color.R) << 16) | (std::uint32_t(Color.G) << 8) | Color.B;
    cairo_surface_mark_dirty(Surface);
}

// Clips Part to the image and returns an opaque RGB24 copy of what remains, or an empty image.
// Example: Part {-2, 0, 4, 3} on a 10 by 10 image yields a 4 by 3 piece from x = 0.
TImage TImage::Cut(const TRect& Part) const {
    const int left = std::max(Part.Left, 0), top = std::max(Part.Top, 0);
    const int right = std::min(Part.Right, Width()), bottom = std::min(Part.Bottom, Height());
    if (right <= left || bottom <= top)
        return {};
    TImage piece(right - left, bottom - top);
    cairo_surface_flush(Surface);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* from = Row(Surface, y) + left;
        std::uint32_t* to = Row(piece.Surface, y - top);
        for (int x = 0; x < right - left; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(piece.Surface);
    return piece;
}

// Uses the bottom-left pixel's colour as a key. Every pixel of exactly that RGB becomes fully
// transparent, and every other pixel becomes fully opaque in an ARGB image of the same size.
TImage TImage::KeyedByBottomLeft() const {
    if (Empty())
        return {};
    TImage keyed(Width(), Height(), true);
    cairo_surface_flush(Surface);
    const std::uint32_t key = Row(Surface, Height() - 1)[0] & 0xFFFFFFu;
    for (int y = 0; y < Height(); ++y) {
        const std::uint32_t* from = Row(Surface, y);
        std::uint32_t* to = Row(keyed.Surface, y);
        for (int x = 0; x < Width(); ++x) {
            const std::uint32_t rgb = from[x] & 0xFFFFFFu;
            to[x] = rgb == key ? 0u : (rgb | 0xFF000000u); // premultiplied: opaque or nothing
        }
    }
    cairo_surface_mark_dirty(keyed.Surface);
    return keyed;
}

bool TImage::WritePng(const std::string& Path) const {
    return Surface && cairo_surface_write_to_png(Surface, Path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// cairo returns an error surface rather than null when loading fails, so loaded is always
// destroyed and failure yields an empty image. Painting with SOURCE into an RGB24 image leaves a
// result without an alpha channel.
TImage TImage::ReadPng(const std::string& Path) {
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(Path.c_str());
    TImage image;
    if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS) {
        const int width = cairo_image_surface_get_width(loaded);
        const int height = cairo_image_surface_get_height(loaded);
        image = TImage(width, height);
        cairo_t* context = cairo_create(image.Surface);
        cairo_set_source_surface(context, loaded, 0, 0);
        cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
        cairo_paint(context);
        cairo_destroy(context);
    }
    cairo_surface_destroy(loaded);
    return image;
}

// ---- GIF ----

namespace {

// giflib's input callback over a memory span. Position never passes the end; a read there returns
// fewer bytes than asked, down to 0, and a negative Length reads nothing.
struct TGifReader {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;

    static int Read(GifFileType* File, GifByteType* Buffer, int Length) {
        auto* reader = static_cast<TGifReader*>(File->UserData);
        const std::size_t count = std::min<std::size_t>(std::size_t(std::max(Length, 0)),
                                                        reader->Bytes.size() - reader->Position);
        std::memcpy(Buffer, reader->Bytes.data() + reader->Position, count);
        reader->Position += count;
        return int(count);
    }
};

} // namespace

// Decodes only the first frame, which must not be empty. The frame's local colour map takes
// precedence over the global one, and an index past the map gives black. The result is opaque
// RGB24. Any failure gives an empty image, and the giflib handle is closed on every path after
// opening.
TImage DecodeGif(std::span<const std::uint8_t> Bytes) {
    if (Bytes.empty())
        return {};
    TGifReader reader{Bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, &TGifReader::Read, &error);
    if (!file)
        return {};
    TImage image;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
        const SavedImage& first = file->SavedImages[0];
        const ColorMapObject* map =
            first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : file->SColorMap;
        const int width = first.ImageDesc.Width, height = first.ImageDesc.Height;
        if (map && width > 0 && height > 0 && first.RasterBits) {
            image = TImage(width, height);
            for (int y = 0; y < height; ++y) {
                std::uint32_t* to = Row(image.Handle(), y);
                for (int x = 0; x < width; ++x) {
                    const int index = first.RasterBits[std::size_t(y) * width + x];
                    const GifColorType colour =
                        index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                    to[x] = 0xFF000000u | (std::uint32_t(colour.Red) << 16) |
                            (std::uint32_t(colour.Green) << 8) | colour.Blue;
                }
            }
            cairo_surface_mark_dirty(image.Handle());
        }
    }
    DGifCloseFile(file, &error);
    return image;
}

// ---- TSurface ----

TSurface::TSurface(TImage& Image, int Zoom)
    : Target(Image), ZoomPercent(Zoom), Context(cairo_create(Image.Handle())) {
    // Shapes have no antialiasing, so rectangles get hard pixel edges. The scale lets every call
    // use editor coordinates, while text is set to grey antialiasing with slight hinting.
    cairo_set_antialias(Context, CAIRO_ANTIALIAS_NONE);
    if (ZoomPercent != 100)
        cairo_scale(Context, ZoomPercent / 100.0, ZoomPercent / 100.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(Context, options);
    cairo_font_options_destroy(options);
    // Applies CurrentFont to the new context, so the two agree before any text is drawn.
    SelectFont(CurrentFont);
}

TSurface::~TSurface() {
    cairo_destroy(Context);
    // Flushes so that pixel reads and copies of the target see everything drawn.
    cairo_surface_flush(Target.Handle());
}

void TSurface::FillRect(const TRect& R, TColor Color) {
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    SetSource(Context, Color);
    cairo_rectangle(Context, R.Left, R.Top, R.Width(), R.Height());
    cairo_fill(Context);
}

// Draws one-pixel rows whose colour scale changes by FactorStep per row: colour 200 with
// StartFactor 1.0 and FactorStep -0.1 gives rows 200, 180 and 160.
void TSurface::FillVerticalGradient(const TRect& R, TColor Color, double StartFactor,
                                    double FactorStep) {
    for (int line = 0; line < R.Height(); ++line) {
        const double factor = StartFactor + line * FactorStep;
        FillRect({R.Left, R.Top + line, R.Right, R.Top + line + 1},
                 {ScaleChannel(Color.R, factor), ScaleChannel(Color.G, factor),
                  ScaleChannel(Color.B, factor)});
    }
}

// A one-pixel ring, light on the top and left and dark on the right and bottom. An empty rectangle
// draws nothing.
void TSurface::BevelRing(const TRect& R, TColor Light, TColor Dark) {
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    FillRect({R.Left, R.Top, R.Right - 1, R.Top + 1}, Light);      // top
    FillRect({R.Left, R.Top, R.Left + 1, R.Bottom}, Light);        // left, bottom-left corner
    FillRect({R.Right - 1, R.Top, R.Right, R.Bottom}, Dark);       // right, top-right corner
    FillRect({R.Left + 1, R.Bottom - 1, R.Right, R.Bottom}, Dark); // bottom
}

void TSurface::FrameRect(const TRect& R, TColor Color) {
    BevelRing(R, Color, Color);
}

void TSurface::Line(int X1, int Y1, int X2, int Y2, TColor Color, int Width) {
    if (X1 == X2 && Y1 == Y2)
        return;
    // A one-pixel vertical or horizontal line fills from the first point up to but not including
    // the second: (5,2)-(5,6) covers y 2..5, and (5,6)-(5,2) covers y 3..6.
    if (Width <= 1 && (X1 == X2 || Y1 == Y2)) {
        // Axis-parallel hairlines are pixel runs.
        if (X1 == X2)
            FillRect({X1, std::min(Y1, Y2 + 1), X1 + 1, std::max(Y1 + 1, Y2)}, Color);
        else
            FillRect({std::min(X1, X2 + 1), Y1, std::max(X1 + 1, X2), Y1 + 1}, Color);
        return;
    }
    // Slanted lines (knob pointers) are antialiased; odd widths sit on pixel centres.
    const double offset = Width % 2 ? 0.5 : 0.0;
    cairo_save(Context);
    cairo_set_antialias(Context, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(Context, Color);
    cairo_set_line_width(Context, std::max(Width, 1));
    cairo_set_line_cap(Context, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(Context, X1 + offset, Y1 + offset);
    cairo_line_to(Context, X2 + offset, Y2 + offset);
    cairo_stroke(Context);
    cairo_restore(Context);
}

// The unit circle is scaled to the radii and the scale is then restored, because cairo's path
// survives cairo_restore. This way the one-pixel pen is not stretched by rx and ry. A width of 10
// gives rx = 4.5.
void TSurface::Ellipse(const TRect& Bounds, TColor Pen, TColor Brush) {
    if (Bounds.Width() <= 0 || Bounds.Height() <= 0)
        return;
    cairo_save(Context);
    cairo_set_antialias(Context, CAIRO_ANTIALIAS_DEFAULT);
    const double cx = (Bounds.Left + Bounds.Right) / 2.0, cy = (Bounds.Top + Bounds.Bottom) / 2.0;
    // The pen's centre line runs half a pixel inside the bounding box.
    const double rx = std::max(Bounds.Width() / 2.0 - 0.5, 0.25);
    const double ry = std::max(Bounds.Height() / 2.0 - 0.5, 0.25);
    cairo_translate(Context, cx, cy);
    cairo_scale(Context, rx, ry);
    cairo_arc(Context, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(Context);
    cairo_save(Context);
    cairo_set_antialias(Context, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(Context, Brush);
    cairo_fill_preserve(Context);
    SetSource(Context, Pen);
    cairo_set_line_width(Context, 1.0);
    cairo_stroke(Context);
    cairo_restore(Context);
}

// Face names go through FontFamilyFor and sizes through FontPixelHeight. The size is in user
// units, so text grows with the zoom like everything else.
void TSurface::SelectFont(const TFont& Font) {
    CurrentFont = Font;
    cairo_select_font_face(
        Context, FontFamilyFor(Font.Name),
        Font.Style & kFontItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        Font.Style & kFontBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Context, FontPixelHeight(Font.Size));
}

// Both values are in editor units. Width is the advance of this text, while Height is the font's
// ascent plus descent and does not depend on the text.
void TSurface::MeasureText(std::string_view Text, int& Width, int& Height) {
    const std::string text(Text);
    cairo_text_extents_t extents;
    cairo_text_extents(Context, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(Context, &font);
    Width = int(std::lround(extents.x_advance));
    Height = int(std::lround(font.ascent) + std::lround(font.descent));
}

namespace {
// The innermost live watch on this thread. Each TTextWatch links to the one it replaced, so
// watches must end in reverse order of creation.
thread_local TTextWatch* CurrentWatch = nullptr;
} // namespace

TTextWatch::TTextWatch() : Outer(CurrentWatch) {
    CurrentWatch = this;
}

TTextWatch::~TTextWatch() {
    CurrentWatch = Outer;
}

// Y is the top of the text line, and the baseline lies the rounded ascent below it. Each watch
// records the text with a rectangle of advance width and font height before anything is drawn.
void TSurface::DrawText(int X, int Y, std::string_view Text) {
    if (Text.empty())
        return;
    if (CurrentWatch) {
        int width = 0, height = 0;
        MeasureText(Text, width, height);
        CurrentWatch->Entries.push_back({std::string(Text), {X, Y, X + width, Y + height}});
    }
    const std::string text(Text);
    cairo_font_extents_t font;
    cairo_font_extents(Context, &font);
    const double baseline = Y + double(std::lround(font.ascent));
    SetSource(Context, TextColor);
    cairo_move_to(Context, X, baseline);
    cairo_show_text(Context, text.c_str());
    if (CurrentFont.Style & (kFontUnderline | kFontStrikeOut)) {
        int width = 0, height = 0;
        MeasureText(Text, width, height);
        if (CurrentFont.Style & kFontUnderline)
            FillRect({X, int(baseline) + 1, X + width, int(baseline) + 2}, TextColor);
        if (CurrentFont.Style & kFontStrikeOut) {
            const int middle = int(baseline - font.ascent / 3);
            FillRect({X, middle, X + width, middle + 1}, TextColor);
        }
    }
}

void TSurface::DrawImage(const TImage& Source, int X, int Y) {
    DrawImagePart(Source, {0, 0, Source.Width(), Source.Height()}, X, Y);
}

// Clips to the destination rectangle. At 100 % the whole source is offset so that Part's top-left
// corner lands on (X, Y).
void TSurface::DrawImagePart(const TImage& Source, const TRect& Part, int X, int Y) {
    if (Source.Empty() || Part.Width() <= 0 || Part.Height() <= 0)
        return;
    cairo_save(Context);
    cairo_rectangle(Context, X, Y, Part.Width(), Part.Height());
    cairo_clip(Context);
    if (ZoomPercent == 100) {
        cairo_set_source_surface(Context, Source.Handle(), X - Part.Left, Y - Part.Top);
        cairo_paint(Context);
    } else {
        // Zoomed: the part alone, its edge pixels repeated outwards, so the smooth filter
        // blends in neither the strip's next frame nor transparency.
        cairo_surface_t* part = cairo_surface_create_for_rectangle(
            Source.Handle(), Part.Left, Part.Top, Part.Width(), Part.Height());
        cairo_set_source_surface(Context, part, X, Y);
        cairo_pattern_t* pattern = cairo_get_source(Context);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_paint(Context);
        cairo_surface_destroy(part);
    }
    cairo_restore(Context);
}

void TSurface::CopyFrom(const TImage& Source, const TRect& R) {
    cairo_save(Context);
    // SOURCE replaces the target pixels, alpha included, instead of blending onto them.
    cairo_set_operator(Context, CAIRO_OPERATOR_SOURCE);
    if (ZoomPercent == 100) {
        DrawImagePart(Source, R, R.Left, R.Top);
    } else {
        // Both images are zoomed already: a copy of image pixels.
        const TRect pixels = ZoomedRect(R, ZoomPercent);
        cairo_identity_matrix(Context);
        cairo_rectangle(Context, pixels.Left, pixels.Top, pixels.Width(), pixels.Height());
        cairo_clip(Context);
        cairo_set_source_surface(Context, Source.Handle(), 0, 0);
        cairo_paint(Context);
    }
    cairo_restore(Context);
}

// Each call saves the cairo state and must be paired with PopClip. A negative size gives an empty
// clip.
void TSurface::PushClip(const TRect& R) {
    cairo_save(Context);
    cairo_rectangle(Context, R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0));
    cairo_clip(Context);
}

void TSurface::PopClip() {
    cairo_restore(Context);
    SelectFont(CurrentFont); // a font selected inside the clip outlives it
}

} // namespace brindle
