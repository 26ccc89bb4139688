// The editor painted at 150 and 200 %: the images' sizes, every control where the zoom puts it
// (its rectangle's mean colour at the zoomed place matches the plain picture's), flat areas
// doubled pixel for pixel at 200 %, and each control halving back to the plain picture.

#include "editor/EditorLayout.h"
#include "engine/Brindle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brindle {
namespace {

struct TMean {
    double R = 0, G = 0, B = 0;
};

TMean MeanOf(const TImage& Image, const TRect& R) {
    TMean mean;
    int count = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x) {
            const TColor c = Image.PixelAt(x, y);
            mean.R += c.R, mean.G += c.G, mean.B += c.B;
            ++count;
        }
    if (count)
        mean.R /= count, mean.G /= count, mean.B /= count;
    return mean;
}

// Mean difference per channel between Small's rectangle R and the 2 x 2 averages of Large at
// twice R's coordinates, moved by (Dx, Dy) pixels of Large.
double HalvedDifference(const TImage& Small, const TImage& Large, const TRect& R, int Dx, int Dy) {
    double sum = 0;
    int count = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x) {
            const TMean block =
                MeanOf(Large, {2 * x + Dx, 2 * y + Dy, 2 * x + Dx + 2, 2 * y + Dy + 2});
            const TColor c = Small.PixelAt(x, y);
            sum += std::abs(block.R - c.R) + std::abs(block.G - c.G) + std::abs(block.B - c.B);
            count += 3;
        }
    return count ? sum / count : 0;
}

double Distance(const TMean& A, const TMean& B) {
    return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

std::unique_ptr<TBrindle> NewPlugin(int Zoom) {
    auto plugin = std::make_unique<TBrindle>();
    plugin->setAudioMaster(nullptr);
    plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, Zoom, nullptr, 0.0f);
    return plugin;
}

TEST(EditorZoom, ControlsSitAtTheZoomedPlaceOfEveryPage) {
    auto plain = NewPlugin(100);
    for (const int zoom : {150, 200}) {
        auto zoomed = NewPlugin(zoom);
        for (int page = 0; page < TEditorLayout::kPageCount; ++page) {
            SCOPED_TRACE(testing::Message() << zoom << " % page " << page);
            plain->EditorTree().SelectPage(page);
            zoomed->EditorTree().SelectPage(page);
            const TImage& small = plain->EditorTree().PaintAll();
            const TImage& large = zoomed->EditorTree().PaintAll();
            ASSERT_EQ(small.Width(), 772);
            ASSERT_EQ(large.Width(), 772 * zoom / 100);
            ASSERT_EQ(large.Height(), 314 * zoom / 100);
            double worst = 0;
            int controls = 0, matchedUnzoomed = 0;
            // Visibility asks the body whether it shows: it does, in this test's view.
            plain->EditorTree().Body().Attached = true;
            for (int i = 0; i < plain->ParamInfoCount(); ++i) {
                const TSPThemeGUIControl* control = plain->EditorTree().ControlOf(i);
                if (!control || !control->IsVisible() || control->PaintedRect.IsNone())
                    continue;
                const TRect r = control->PaintedRect;
                ++controls;
                const TMean want = MeanOf(small, r);
                worst = std::max(worst, Distance(want, MeanOf(large, ZoomedRect(r, zoom))));
                matchedUnzoomed += Distance(want, MeanOf(large, r)) < 12.0;
            }
            plain->EditorTree().Body().Attached = false;
            EXPECT_GT(controls, 30);
            EXPECT_LT(worst, 12.0);
            // At their plain coordinates most controls would not match.
            EXPECT_LT(matchedUnzoomed, controls / 2);
        }
    }
}

TEST(EditorZoom, FlatAreasDoublePixelForPixelAtTwoHundredPercent) {
    auto plain = NewPlugin(100);
    auto zoomed = NewPlugin(200);
    const TImage& small = plain->EditorTree().PaintAll();
    const TImage& large = zoomed->EditorTree().PaintAll();
    int flat = 0, doubled = 0;
    for (int y = 1; y + 1 < small.Height(); ++y)
        for (int x = 1; x + 1 < small.Width(); ++x) {
            const TColor c = small.PixelAt(x, y);
            if (!(small.PixelAt(x - 1, y) == c && small.PixelAt(x + 1, y) == c &&
                  small.PixelAt(x, y - 1) == c && small.PixelAt(x, y + 1) == c))
                continue;
            ++flat;
            doubled += large.PixelAt(2 * x, 2 * y) == c && large.PixelAt(2 * x + 1, 2 * y) == c &&
                       large.PixelAt(2 * x, 2 * y + 1) == c &&
                       large.PixelAt(2 * x + 1, 2 * y + 1) == c;
        }
    EXPECT_GT(doubled, flat * 95 / 100);
}

TEST(EditorZoom, EveryControlAtTwoHundredPercentHalvesToThePlainPicture) {
    auto plain = NewPlugin(100);
    auto zoomed = NewPlugin(200);
    const TImage& small = plain->EditorTree().PaintAll();
    const TImage& large = zoomed->EditorTree().PaintAll();
    plain->EditorTree().Body().Attached = true;
    int controls = 0;
    double placed = 0, movedRight = 0, movedDown = 0;
    for (int i = 0; i < plain->ParamInfoCount(); ++i) {
        const TSPThemeGUIControl* control = plain->EditorTree().ControlOf(i);
        if (!control || !control->IsVisible() || control->PaintedRect.IsNone())
            continue;
        ++controls;
        const TRect r = control->PaintedRect;
        // Text is hinted anew at the larger size: values and captions differ a little (most in
        // the smallest boxes, where the narrow face's few letters are much of the area).
        const double difference = HalvedDifference(small, large, r, 0, 0);
        EXPECT_LT(difference, 15.0) << i;
        placed += difference;
        // One plain pixel off, the pictures part much more.
        movedRight += HalvedDifference(small, large, r, 2, 0);
        movedDown += HalvedDifference(small, large, r, 0, 2);
    }
    plain->EditorTree().Body().Attached = false;
    EXPECT_GT(controls, 30);
    EXPECT_LT(placed, 0.6 * movedRight);
    EXPECT_LT(placed, 0.6 * movedDown);
}

} // namespace
} // namespace brindle
