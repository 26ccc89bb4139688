// The zoom arithmetic of the drawing layer (editor pixels to image pixels and back) and the two
// operations that treat zoomed images specially: copies between zoomed images and skin blits.

#include "editor/Surface.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(Zoom, EveryImagePixelMapsBackToTheEditorPixelItShows) {
    for (const int zoom : kZoomSteps)
        for (int pixel = -8; pixel < 1600; ++pixel) {
            const int editor = Unzoomed(pixel, zoom);
            // The pixel's left edge lies in the editor pixel, whose image pixels include it.
            EXPECT_LE(editor * zoom, pixel * 100) << zoom << " " << pixel;
            EXPECT_GT((editor + 1) * zoom, pixel * 100) << zoom << " " << pixel;
            EXPECT_TRUE(
                ZoomedRect({editor, editor, editor + 1, editor + 1}, zoom).Contains(pixel, pixel))
                << zoom << " " << pixel;
        }
    // Rectangles grow outwards to whole image pixels.
    EXPECT_EQ(ZoomedRect({1, 1, 2, 2}, 150), (TRect{1, 1, 3, 3}));
    EXPECT_EQ(ZoomedRect({-1, -1, 0, 0}, 150), (TRect{-2, -2, 0, 0}));
    EXPECT_EQ(Zoomed(772, 150), 1158);
    EXPECT_TRUE(IsEditorZoom(150));
    EXPECT_FALSE(IsEditorZoom(125));
    EXPECT_FALSE(IsEditorZoom(0));
}

TEST(Zoom, CopiesBetweenZoomedImagesCoverExactlyTheZoomedRectangle) {
    const struct {
        int Zoom;
        TRect Editor, Pixels;
    } cases[] = {
        {100, {3, 3, 5, 5}, {3, 3, 5, 5}},
        {150, {3, 3, 5, 5}, {4, 4, 8, 8}},
        {150, {2, 1, 3, 4}, {3, 1, 5, 6}},
        {200, {3, 3, 5, 5}, {6, 6, 10, 10}},
    };
    for (const auto& c : cases) {
        TImage white(20, 20), black(20, 20);
        TSurface(white).FillRect({0, 0, 20, 20}, {255, 255, 255});
        TSurface(black, c.Zoom).CopyFrom(white, c.Editor);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(black.PixelAt(x, y).R, c.Pixels.Contains(x, y) ? 255 : 0)
                    << c.Zoom << " at " << x << "," << y;
    }
}

TEST(Zoom, SkinsScaleSmoothlyWithoutTheirNeighboursInTheStrip) {
    // A strip of three 2 x 2 frames: red, green, blue; the middle one drawn at 200 %.
    TImage strip(6, 2);
    {
        TSurface paint(strip);
        paint.FillRect({0, 0, 2, 2}, {255, 0, 0});
        paint.FillRect({2, 0, 4, 2}, {0, 255, 0});
        paint.FillRect({4, 0, 6, 2}, {0, 0, 255});
    }
    TImage target(12, 12);
    TSurface(target, 200).DrawImagePart(strip, {2, 0, 4, 2}, 1, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const TColor c = target.PixelAt(x, y);
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            const TColor expected = inside ? TColor{0, 255, 0} : TColor{};
            EXPECT_EQ(c, expected) << x << "," << y;
        }
}

} // namespace
} // namespace brindle
