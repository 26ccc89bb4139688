// Draws Brindle's skin images with cairo and writes them as GIF89a files (one image, a
// 256-entry local palette, no transparency extension) under the library's resource names:
//   skingen OUTPUT_FOLDER
// Knob strips hold 48 square frames from the minimum (pointing lower left) to the maximum (lower
// right); knob and switch images keep the key colour (59,59,59) in their corners. All artwork is
// drawn here from shapes and gradients; the output is deterministic.

#include <cairo.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Frame f is drawn at value f / 47, so frame 0 is the minimum and frame 47 the maximum.
constexpr int kKnobFrames = 48;
// Must give the same byte as kKeyColour in every channel. 59/255 on an RGB24 surface is stored as
// 59, which WriteGif then recognises as key.
constexpr double kKeyGrey = 59.0 / 255.0; // corner colour that drawing with a key leaves out
// WriteGif gives pixels of exactly this colour palette index 0 and keeps them out of the median
// cut.
constexpr std::uint32_t kKeyColour = 0x3B3B3B;

struct TRgb {
    // Channels run from 0 to 1, as cairo takes them.
    double R, G, B;
};

// Maps 0..255 onto cairo's 0..1: Grey(255) is white, Grey(59) the key colour.
TRgb Grey(int V) {
    return {V / 255.0, V / 255.0, V / 255.0};
}

void Source(cairo_t* Cr, TRgb C, double Alpha = 1.0) {
    cairo_set_source_rgba(Cr, C.R, C.G, C.B, Alpha);
}

void AddStop(cairo_pattern_t* P, double Offset, TRgb C, double Alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(P, Offset, C.R, C.G, C.B, Alpha);
}

void FillKey(cairo_t* Cr, double W, double H) {
    // Painted first under knobs and switches, so every pixel their round shapes don't cover keeps
    // the key colour.
    cairo_set_source_rgb(Cr, kKeyGrey, kKeyGrey, kKeyGrey);
    cairo_rectangle(Cr, 0, 0, W, H);
    cairo_fill(Cr);
}

void RoundedRect(cairo_t* Cr, double X, double Y, double W, double H, double R) {
    // A new sub-path keeps the outline from joining any current point. Four quarter arcs then run
    // clockwise from the top-right corner, and R must not exceed half of W or of H.
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, X + W - R, Y + R, R, -std::numbers::pi / 2, 0);
    cairo_arc(Cr, X + W - R, Y + H - R, R, 0, std::numbers::pi / 2);
    cairo_arc(Cr, X + R, Y + H - R, R, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(Cr, X + R, Y + R, R, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(Cr);
}

// A disc lit from the top (a vertical gradient through three greys) with a dark rim.
void LitDisc(cairo_t* Cr, double Cx, double Cy, double Radius, const int (&Greys)[3],
             int RimGrey, double RimAlpha, double RimWidth) {
    // The gradient depends only on y, so the light falls from the top wherever Cx is.
    cairo_pattern_t* light = cairo_pattern_create_linear(0, Cy - Radius, 0, Cy + Radius);
    AddStop(light, 0, Grey(Greys[0]));
    AddStop(light, 0.5, Grey(Greys[1]));
    AddStop(light, 1, Grey(Greys[2]));
    cairo_set_source(Cr, light);
    // The fill and the rim use the same 0.97 × Radius circle, so the rim sits on the disc's edge.
    cairo_arc(Cr, Cx, Cy, Radius * 0.97, 0, 2 * std::numbers::pi);
    cairo_fill(Cr);
    cairo_pattern_destroy(light);
    Source(Cr, Grey(RimGrey), RimAlpha);
    cairo_set_line_width(Cr, RimWidth);
    cairo_arc(Cr, Cx, Cy, Radius * 0.97, 0, 2 * std::numbers::pi);
    cairo_stroke(Cr);
}

// ---- Knob ----

// One knob frame of Size pixels at normalised value V, drawn with its top-left at (X0, 0).
void DrawKnob(cairo_t* Cr, double X0, double Size, double V) {
    // outer keeps 0.6 px in from the frame's edge, and cap is 70% of outer.
    const double c = Size / 2.0, cx = X0 + c, cy = c;
    const double outer = c - 0.6;
    const double cap = outer * 0.70;
    // Angle from straight up, clockwise: -150 degrees at the minimum, +150 at the maximum.
    const double theta = (300.0 * V - 150.0) * std::numbers::pi / 180.0;
    // cairo's y grows downward, hence the minus. A theta of 0 gives (0, -1), straight up. At V =
    // 0, theta is -150 degrees and the direction is (-0.5, 0.87): down and to the left.
    const double sx = std::sin(theta), sy = -std::cos(theta);

    // Soft drop shadow under the skirt.
    cairo_pattern_t* shadow = cairo_pattern_create_radial(cx, cy + Size * 0.04, outer * 0.7, cx,
                                                          cy + Size * 0.04, outer + 0.5);
    AddStop(shadow, 0, Grey(0), 0.55);
    AddStop(shadow, 1, Grey(0), 0.0);
    cairo_set_source(Cr, shadow);
    cairo_arc(Cr, cx, cy + Size * 0.04, outer + 0.5, 0, 2 * std::numbers::pi);
    cairo_fill(Cr);
    cairo_pattern_destroy(shadow);

    // Skirt: dark, lit from the top, with a rim edge.
    LitDisc(Cr, cx, cy, outer, {96, 44, 20}, 12, 0.8, std::max(0.8, Size / 40.0));

    // Indicator on the skirt: a bright line from the cap's edge outwards.
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    Source(Cr, TRgb{1.0, 0.78, 0.35});
    cairo_set_line_width(Cr, std::max(1.4, Size / 16.0));
    // Drawn before the cap, so the cap covers the line's inner end. The line runs from 98% of the
    // cap radius to 86% of outer.
    cairo_move_to(Cr, cx + sx * cap * 0.98, cy + sy * cap * 0.98);
    cairo_line_to(Cr, cx + sx * outer * 0.86, cy + sy * outer * 0.86);
    cairo_stroke(Cr);

    // Cap: brushed aluminium lit from the upper left.
    cairo_pattern_t* metal = cairo_pattern_create_linear(cx - cap, cy - cap, cx + cap, cy + cap);
    AddStop(metal, 0, Grey(236));
    AddStop(metal, 0.45, Grey(190));
    AddStop(metal, 1, Grey(112));
    cairo_set_source(Cr, metal);
    cairo_arc(Cr, cx, cy, cap, 0, 2 * std::numbers::pi);
    // fill_preserve keeps the circle for the stroke that follows, so the outline matches the cap
    // exactly.
    cairo_fill_preserve(Cr);
    cairo_pattern_destroy(metal);
    Source(Cr, Grey(30), 0.9);
    cairo_set_line_width(Cr, std::max(0.8, Size / 36.0));
    cairo_stroke(Cr);
    // Concentric machining rings on the bigger sizes.
    if (Size >= 30) {
        cairo_set_line_width(Cr, 0.5);
        // For Size 48, cap is about 16.4 and the step is max(1.2, 48/22), about 2.2, so rings run
        // from about 4.1 to just under 14.7.
        for (double r = cap * 0.25; r < cap * 0.9; r += std::max(1.2, Size / 22.0)) {
            Source(Cr, Grey(255), 0.10);
            cairo_arc(Cr, cx, cy, r, 0, 2 * std::numbers::pi);
            cairo_stroke(Cr);
        }
    }
    // Specular highlight.
    cairo_pattern_t* shine = cairo_pattern_create_radial(
        cx - cap * 0.35, cy - cap * 0.45, 0, cx - cap * 0.35, cy - cap * 0.45, cap * 0.9);
    AddStop(shine, 0, Grey(255), 0.65);
    AddStop(shine, 1, Grey(255), 0.0);
    cairo_set_source(Cr, shine);
    cairo_arc(Cr, cx, cy, cap, 0, 2 * std::numbers::pi);
    cairo_fill(Cr);
    cairo_pattern_destroy(shine);

    // Pointer groove on the cap.
    Source(Cr, Grey(28));
    cairo_set_line_width(Cr, std::max(1.3, Size / 15.0));
    // Follows the indicator's angle from 22% to 86% of the cap radius, so groove and indicator
    // always point the same way.
    cairo_move_to(Cr, cx + sx * cap * 0.22, cy + sy * cap * 0.22);
    cairo_line_to(Cr, cx + sx * cap * 0.86, cy + sy * cap * 0.86);
    cairo_stroke(Cr);
}

// ---- Switch ----

// A round push switch with a lamp: dark when off, glowing green when on.
void DrawSwitch(cairo_t* Cr, double Size, bool On) {
    // The lamp is 58% of outer. The recess drawn next is 18% larger than the lamp, which leaves a
    // dark ring around it.
    const double c = Size / 2.0, outer = c - 0.6, lamp = outer * 0.58;
    LitDisc(Cr, c, c, outer, {150, 70, 28}, 14, 0.85, std::max(0.8, Size / 36.0));
    // Recess ring.
    Source(Cr, Grey(18));
    cairo_arc(Cr, c, c, lamp * 1.18, 0, 2 * std::numbers::pi);
    cairo_fill(Cr);

    const TRgb core = On ? TRgb{0.55, 1.0, 0.45} : TRgb{0.16, 0.24, 0.15};
    const TRgb edge = On ? TRgb{0.05, 0.55, 0.08} : TRgb{0.05, 0.09, 0.05};
    cairo_pattern_t* dome =
        cairo_pattern_create_radial(c - lamp * 0.25, c - lamp * 0.3, 0, c, c, lamp);
    AddStop(dome, 0, core);
    AddStop(dome, 1, edge);
    cairo_set_source(Cr, dome);
    cairo_arc(Cr, c, c, lamp, 0, 2 * std::numbers::pi);
    cairo_fill(Cr);
    cairo_pattern_destroy(dome);
    if (On) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, lamp * 0.8, c, c, lamp * 1.6);
        AddStop(glow, 0, TRgb{0.4, 1.0, 0.3}, 0.45);
        AddStop(glow, 1, TRgb{0.4, 1.0, 0.3}, 0.0);
        cairo_set_source(Cr, glow);
        cairo_arc(Cr, c, c, lamp * 1.6, 0, 2 * std::numbers::pi);
        // Traces the inner circle in the opposite direction. Under cairo's default winding rule
        // the lamp then becomes a hole, so the glow covers only the ring between lamp and 1.6 ×
        // lamp.
        cairo_arc_negative(Cr, c, c, lamp, 2 * std::numbers::pi, 0);
        cairo_fill(Cr);
        cairo_pattern_destroy(glow);
    }
    // Glass reflection.
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, c - lamp, 0, c);
    AddStop(shine, 0, Grey(255), On ? 0.7 : 0.35);
    AddStop(shine, 1, Grey(255), 0.0);
    cairo_set_source(Cr, shine);
    cairo_save(Cr);
    cairo_translate(Cr, c, c - lamp * 0.35);
    // The scale turns the unit circle into an ellipse 0.62 by 0.42 of the lamp, centred above its
    // middle.
    cairo_scale(Cr, lamp * 0.62, lamp * 0.42);
    cairo_arc(Cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // Restored before the fill, so the pattern is used in unscaled coordinates. The path is held
    // in device space, so the ellipse survives the restore.
    cairo_restore(Cr);
    cairo_fill(Cr);
    cairo_pattern_destroy(shine);
}

// ---- Buttons and value boxes ----

// A push button: raised silver with dark text when off; pressed in, brighter and warmer when
// on (the text is dark in both looks).
void DrawButton(cairo_t* Cr, double W, double H, bool On) {
    // Fills the whole image, so the rounded corners show grey 40 rather than the key colour.
    // Buttons get no FillKey.
    Source(Cr, Grey(40));
    cairo_rectangle(Cr, 0, 0, W, H);
    cairo_fill(Cr);
    // Every button height used here, 14, 16 or 24, gives a radius of 3. For example, H 14 gives
    // min(3, 3.5).
    const double r = std::min(3.0, H / 4.0);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 1, 0, H - 1);
    if (On) {
        AddStop(face, 0, TRgb{0.80, 0.78, 0.72});
        AddStop(face, 1, TRgb{0.98, 0.95, 0.86});
    } else {
        AddStop(face, 0, Grey(232));
        AddStop(face, 0.5, Grey(204));
        AddStop(face, 1, Grey(168));
    }
    cairo_set_source(Cr, face);
    RoundedRect(Cr, 1, 1, W - 2, H - 2, r);
    cairo_fill(Cr);
    cairo_pattern_destroy(face);
    // Bevel: a light top edge when raised, a shadowed one when pressed.
    cairo_set_line_width(Cr, 1.0);
    Source(Cr, On ? Grey(130) : Grey(250), 0.9);
    // A half-pixel y puts the one-pixel line on a single row instead of blurring it over two. The
    // 0.5 offsets of the outline below do the same.
    cairo_move_to(Cr, 1 + r, 1.5);
    cairo_line_to(Cr, W - 1 - r, 1.5);
    cairo_stroke(Cr);
    Source(Cr, Grey(12), 0.9);
    RoundedRect(Cr, 0.5, 0.5, W - 1, H - 1, r + 0.5);
    cairo_stroke(Cr);
}

// A display window: light when Light (the small legacy boxes), else dark; the on look is lit.
void DrawValueBox(cairo_t* Cr, double W, double H, bool On, bool Light) {
    // The one-pixel dark frame around the face is the only part of this fill left visible.
    Source(Cr, Grey(24));
    cairo_rectangle(Cr, 0, 0, W, H);
    cairo_fill(Cr);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 1, 0, H - 1);
    if (Light) {
        AddStop(face, 0, On ? TRgb{0.80, 0.86, 0.80} : TRgb{0.66, 0.70, 0.66});
        AddStop(face, 1, On ? TRgb{0.93, 0.97, 0.92} : TRgb{0.78, 0.81, 0.77});
    } else {
        AddStop(face, 0, On ? TRgb{0.05, 0.12, 0.16} : TRgb{0.04, 0.05, 0.06});
        AddStop(face, 1, On ? TRgb{0.10, 0.22, 0.28} : TRgb{0.10, 0.11, 0.12});
    }
    cairo_set_source(Cr, face);
    cairo_rectangle(Cr, 1, 1, W - 2, H - 2);
    cairo_fill(Cr);
    cairo_pattern_destroy(face);
    // Inset edges: shadow on top and left, light on bottom and right.
    cairo_set_line_width(Cr, 1.0);
    // A one-pixel dark edge along the left and top makes the window look sunk into the panel.
    Source(Cr, Grey(0), 0.6);
    cairo_move_to(Cr, 1.5, H - 1);
    cairo_line_to(Cr, 1.5, 1.5);
    cairo_line_to(Cr, W - 1, 1.5);
    cairo_stroke(Cr);
    // The light edge is much fainter on the dark boxes, 12% against 50%.
    Source(Cr, Grey(255), Light ? 0.5 : 0.12);
    cairo_move_to(Cr, 1, H - 0.5);
    cairo_line_to(Cr, W - 0.5, H - 0.5);
    cairo_line_to(Cr, W - 0.5, 1);
    cairo_stroke(Cr);
}

// ---- Tiles ----

// A label tile: one column of a shaded bar, so tiles join seamlessly sideways.
void DrawLabelTile(cairo_t* Cr, double W, double H) {
    // The gradient depends only on y, so every column is the same and tiles placed side by side
    // join without seams. The width sets only how many columns there are.
    cairo_pattern_t* bar = cairo_pattern_create_linear(0, 0, 0, H);
    AddStop(bar, 0, Grey(92));
    AddStop(bar, 0.08, Grey(72));
    AddStop(bar, 0.55, Grey(52));
    AddStop(bar, 1, Grey(34));
    cairo_set_source(Cr, bar);
    cairo_rectangle(Cr, 0, 0, W, H);
    cairo_fill(Cr);
    cairo_pattern_destroy(bar);
    // Top and bottom rows get a one-pixel highlight and shadow.
    Source(Cr, Grey(120));
    cairo_rectangle(Cr, 0, 0, W, 1);
    cairo_fill(Cr);
    Source(Cr, Grey(18));
    cairo_rectangle(Cr, 0, H - 1, W, 1);
    cairo_fill(Cr);
}

// A brushed-metal tile around Base: horizontal streaks that wrap at the tile's edges, so the
// tile repeats without seams. Fixed seed: the same image on every run.
void DrawSurfaceTile(cairo_surface_t* Surface, int Base, unsigned Seed) {
    // Writes pixels straight into the surface and ignores the cairo context. The flush before the
    // writes and the mark_dirty after them are what cairo requires for direct access.
    const int w = cairo_image_surface_get_width(Surface),
              h = cairo_image_surface_get_height(Surface);
    // For each row, in a fixed order, one row shade and then w values are drawn from this
    // generator. A given Seed therefore always gives the same tile.
    std::mt19937 random(Seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    cairo_surface_flush(Surface);
    unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    std::vector<double> row(static_cast<std::size_t>(w)), smooth(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        // Shifts a whole row by about 2 grey levels, so each streak has its own brightness.
        const double rowShade = noise(random) * 2.2;
        for (double& value : row)
            value = noise(random) * 4.0;
        // Streaks: a wrapped moving average along the row.
        constexpr int kReach = 12;
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -kReach; k <= kReach; ++k)
                sum += row[std::size_t((x + k + w) % w)];
            smooth[std::size_t(x)] = sum / (2 * kReach + 1);
        }
        for (int x = 0; x < w; ++x) {
            const double v =
                Base + rowShade + smooth[std::size_t(x)] * 2.0 + row[std::size_t(x)] * 0.25;
            // Rounded and clamped to 0..255, so a base near the ends can't wrap around.
            const auto g = std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
            // RGB24 keeps each pixel in a native 32-bit word with red in bits 16 to 23. All three
            // channels get the same grey, and the unused top byte is set.
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                0xFF000000u | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(Surface);
}

// ---- GIF output ----

struct TBox {
    std::vector<std::uint32_t> Colours;
};

// Which 0 is red (bits 16 to 23), 1 green and 2 blue; Channel(0x3B3B3B, 1) is 59.
int Channel(std::uint32_t C, int Which) {
    return int((C >> (16 - 8 * Which)) & 0xFF);
}

// Median cut over the distinct colours (weighted by their pixel counts) into at most Count
// palette entries.
std::vector<std::uint32_t> MedianCut(const std::map<std::uint32_t, int>& Histogram, int Count) {
    // Starts with one box holding every distinct colour.
    std::vector<TBox> boxes(1);
    for (const auto& [colour, n] : Histogram)
        boxes[0].Colours.push_back(colour);
    // Each round splits the box with the widest range in any one channel, among boxes of at least
    // two colours; ties keep the first box found. It stops at Count boxes or when no box can be
    // split, so fewer distinct colours than Count give one entry each.
    while (int(boxes.size()) < Count) {
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[std::size_t(i)].Colours.size() < 2)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (std::uint32_t c : boxes[std::size_t(i)].Colours)
                    lo = std::min(lo, Channel(c, ch)), hi = std::max(hi, Channel(c, ch));
                if (hi - lo > bestRange)
                    bestRange = hi - lo, best = i, bestChannel = ch;
            }
        }
        if (best < 0)
            break;
        std::vector<std::uint32_t>& colours = boxes[std::size_t(best)].Colours;
        std::sort(colours.begin(), colours.end(), [&](std::uint32_t a, std::uint32_t b) {
            return Channel(a, bestChannel) < Channel(b, bestChannel);
        });
        // Split at the weighted median.
        long total = 0;
        for (std::uint32_t c : colours)
            total += Histogram.at(c);
        long running = 0;
        std::size_t split = 1;
        // Colours are added in order until their pixels reach half the total. With weights 1, 1
        // and 10 the running sums 1 and 2 never reach 6, and the loop stops before the last
        // colour, so split is 2 and the heavy colour gets a box of its own.
        for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
            running += Histogram.at(colours[i]);
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        // split is always between 1 and size - 1, so both halves keep at least one colour.
        TBox upper{{colours.begin() + long(split), colours.end()}};
        colours.resize(split);
        boxes.push_back(std::move(upper));
    }
    std::vector<std::uint32_t> palette;
    // Each entry is its box's mean colour, weighted by pixel counts and rounded in each channel.
    for (const TBox& box : boxes) {
        double sum[3] = {0, 0, 0};
        long n = 0;
        for (std::uint32_t c : box.Colours) {
            const int weight = Histogram.at(c);
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += double(Channel(c, ch)) * weight;
            n += weight;
        }
        std::uint32_t entry = 0;
        for (int ch = 0; ch < 3; ++ch)
            entry |= std::uint32_t(std::lround(sum[ch] / double(n))) << (16 - 8 * ch);
        if (entry == kKeyColour)
            entry = kKeyColour + 0x010000; // only true background pixels carry the key colour
        palette.push_back(entry);
    }
    return palette;
}

// Returns false if the file can't be opened or any GIF write fails.
bool WriteGif(cairo_surface_t* Surface, const std::string& Path) {
    cairo_surface_flush(Surface);
    const int w = cairo_image_surface_get_width(Surface),
              h = cairo_image_surface_get_height(Surface);
    const unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    std::map<std::uint32_t, int> histogram;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c =
                reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFFu;
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
            if (c != kKeyColour)
                ++histogram[c];
        }
    // Entry 0 is the key colour; the other 255 come from the image.
    std::vector<std::uint32_t> palette{kKeyColour};
    if (!histogram.empty()) {
        const std::vector<std::uint32_t> cut = MedianCut(histogram, 255);
        palette.insert(palette.end(), cut.begin(), cut.end());
    }
    // Pads with black to the 256 entries the colour map needs.
    palette.resize(256, 0);
    // The key plus one per distinct colour, up to 256, which is exactly how many entries are
    // filled. For example, 40 distinct colours give 41, and the zero entries after them are never
    // chosen.
    const int used = std::min<int>(256, 1 + int(histogram.size()));
    std::map<std::uint32_t, GifByteType> nearest;
    std::vector<GifByteType> indices(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t c = pixels[i];
        // Only pixels exactly in the key colour get index 0.
        if (c == kKeyColour) {
            indices[i] = 0;
            continue;
        }
        // The match is cached per colour, so each distinct colour is searched only once.
        auto found = nearest.find(c);
        if (found == nearest.end()) {
            int best = 1;
            long bestDistance = -1;
            // Searches entries 1 to used - 1 by squared RGB distance, never index 0; on a tie the
            // lower index stays. max(used, 2) keeps entry 1 in the search even when used is 1.
            for (int k = 1; k < std::max(used, 2); ++k) {
                long d = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    const long diff = Channel(c, ch) - Channel(palette[std::size_t(k)], ch);
                    d += diff * diff;
                }
                if (bestDistance < 0 || d < bestDistance)
                    bestDistance = d, best = k;
            }
            found = nearest.emplace(c, GifByteType(best)).first;
        }
        indices[i] = found->second;
    }

    int error = 0;
    // false lets giflib open the path even when the file already exists.
    GifFileType* file = EGifOpenFileName(Path.c_str(), false, &error);
    if (!file)
        return false;
    EGifSetGifVersion(file, true); // GIF89a
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i)
        colours[i] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                      GifByteType(palette[i])};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The screen has 8-bit colour resolution, background index 0 and no global map. The single
    // image covers the whole screen, is not interlaced, and carries the 256-entry map as its local
    // palette.
    bool ok = EGifPutScreenDesc(file, w, h, 8, 0, nullptr) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, w, h, false, map) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(file, indices.data() + std::size_t(y) * std::size_t(w), w) == GIF_OK;
    GifFreeMapObject(map);
    // The file is closed even after a failed write. ok ends up false if the writes or the close
    // failed.
    ok = EGifCloseFile(file, &error) == GIF_OK && ok;
    return ok;
}

// ---- The skin table ----

struct TSkin {
    // main turns this into the file name SPTHEMESILVER_<Name>.gif.
    std::string Name;
    int Width, Height;
    // Gets both the context and its surface: the shape drawers use the context, while the metal
    // tiles write the surface's pixels directly.
    std::function<void(cairo_t*, cairo_surface_t*)> Draw;
};

std::vector<TSkin> Skins() {
    std::vector<TSkin> skins;
    // A strip is size × 48 wide and size tall, so the 18 px knob makes an 864 by 18 image with
    // frame f starting at x = f × size.
    const auto knob = [&](const char* name, int size) {
        skins.push_back({name, size * kKnobFrames, size, [size](cairo_t* cr, cairo_surface_t*) {
                             FillKey(cr, size * kKnobFrames, size);
                             for (int frame = 0; frame < kKnobFrames; ++frame)
                                 DrawKnob(cr, frame * size, size, frame / double(kKnobFrames - 1));
                         }});
    };
    knob("KNOBDEFAULTSMALL", 18);
    knob("KNOBDEFAULT", 30);
    knob("KNOBDEFAULTBIG", 48);
    // Names put the state before the size, as in SWITCHDEFAULTONSMALL or SWITCHDEFAULTOFF.
    for (const auto& [suffix, size] : {std::pair{"SMALL", 18}, std::pair{"", 30}})
        for (bool on : {false, true})
            skins.push_back({std::string("SWITCHDEFAULT") + (on ? "ON" : "OFF") + suffix, size,
                             size, [size, on](cairo_t* cr, cairo_surface_t*) {
                                 FillKey(cr, size, size);
                                 DrawSwitch(cr, size, on);
                             }});
    for (const auto& [suffix, w, h] :
         {std::tuple{"SMALL", 44, 14}, std::tuple{"", 56, 16}, std::tuple{"BIG", 80, 24}})
        for (bool on : {false, true})
            skins.push_back(
                {std::string("BUTTONDEFAULT") + (on ? "ON" : "OFF") + suffix, w, h,
                 [w, h, on](cairo_t* cr, cairo_surface_t*) { DrawButton(cr, w, h, on); }});
    for (const auto& [suffix, w, h] :
         {std::tuple{"SMALL", 46, 12}, std::tuple{"WIDESMALL", 60, 14}, std::tuple{"", 42, 18},
          std::tuple{"WIDE", 64, 18}, std::tuple{"BIG", 60, 24}, std::tuple{"WIDEBIG", 80, 24}})
        for (bool on : {false, true}) {
            // Only "SMALL" and "WIDESMALL" get the light look; the other four sizes are dark.
            const bool light = std::string(suffix).ends_with("SMALL");
            skins.push_back({std::string("VALUEEDITDEFAULT") + (on ? "ON" : "OFF") + suffix, w, h,
                             [w, h, on, light](cairo_t* cr, cairo_surface_t*) {
                                 DrawValueBox(cr, w, h, on, light);
                             }});
        }
    for (const auto& [suffix, w, h] :
         {std::tuple{"SMALL", 10, 64}, std::tuple{"", 7, 68}, std::tuple{"BIG", 9, 104}})
        skins.push_back({std::string("LABELDEFAULT") + suffix, w, h,
                         [w, h](cairo_t* cr, cairo_surface_t*) { DrawLabelTile(cr, w, h); }});
    // Each metal tile is 160 px square with its own base grey and fixed seed, so the three tiles
    // differ but each comes out the same on every run.
    for (const auto& [suffix, base, seed] :
         {std::tuple{"DEFAULT", 51, 11u}, std::tuple{"LIGHT", 68, 12u},
          std::tuple{"DARK", 17, 13u}})
        skins.push_back({std::string("SURFACE") + suffix, 160, 160,
                         [base, seed](cairo_t*, cairo_surface_t* surface) {
                             DrawSurfaceTile(surface, base, seed);
                         }});
    return skins;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const TSkin& skin : Skins()) {
        // RGB24 has no alpha, so every image is opaque, and the key colour marks the parts meant
        // to be left out.
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, skin.Width, skin.Height);
        cairo_t* cr = cairo_create(surface);
        skin.Draw(cr, surface);
        // The context is released before writing. WriteGif flushes the surface itself before
        // reading its pixels.
        cairo_destroy(cr);
        const std::string path = folder + "/SPTHEMESILVER_" + skin.Name + ".gif";
        const std::string preview = folder + "/SPTHEMESILVER_" + skin.Name + ".png";
        // Stops at the first failure with status 1. Images written before it stay in the folder.
        if (!WriteGif(surface, path)) {
            std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
            cairo_surface_destroy(surface);
            return 1;
        }
        // Any value of SKINGEN_PNG, even an empty one, also writes a PNG preview next to each GIF.
        // The PNG's result isn't checked.
        if (std::getenv("SKINGEN_PNG"))
            cairo_surface_write_to_png(surface, preview.c_str());
        cairo_surface_destroy(surface);
    }
    return 0;
}
