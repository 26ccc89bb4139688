// Golden images: the gallery of every control kind and style, painted headless for each theme,
// equals its reviewed reference picture in tests/editor/golden within a small tolerance; the
// `brindle snapshot` command paints the same picture through the plug-in.

#include "editor/Gallery.h"
#include "EditorTestUtil.h"
#include "tools/CliRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace brindle {
namespace {

std::string GoldenPath(int Theme) {
    return std::string(BRINDLE_SOURCE_DIR) + "/tests/editor/golden/gallery_theme" +
           std::to_string(Theme) + ".png";
}

// Antialiased text may shift slightly between font renderer versions: a channel may differ by
// up to 24 levels, and at most one pixel in a thousand may differ by more.
void ExpectLikeGolden(const TImage& Painted, int Theme) {
    const TImage golden = TImage::ReadPng(GoldenPath(Theme));
    ASSERT_FALSE(golden.Empty()) << "missing " << GoldenPath(Theme)
                                 << " (make it with: brindle snapshot FILE --theme " << Theme
                                 << ", look at it, then keep it)";
    ASSERT_EQ(Painted.Width(), golden.Width());
    ASSERT_EQ(Painted.Height(), golden.Height());
    const int differing = test::DifferingPixels(Painted, golden, 24);
    EXPECT_LE(differing, Painted.Width() * Painted.Height() / 1000) << "theme " << Theme;
}

TEST(GalleryTest, EveryThemeMatchesItsGoldenImage) {
    for (int theme = 0; theme < 5; ++theme) {
        SCOPED_TRACE(theme);
        TGallery gallery(theme);
        ExpectLikeGolden(gallery.Paint(), theme);
    }
}

TEST(GalleryTest, ThemesLookDifferent) {
    TGallery gray(1), teal(3);
    EXPECT_GT(test::DifferingPixels(gray.Paint(), teal.Paint(), 8), 10000);
}

TEST(GalleryTest, SnapshotCommandPaintsTheGalleryThroughThePlugin) {
    const std::string out = TempPath("gallery.png");
    const TRun run =
        RunCli({"snapshot", out, "--gallery", "--theme", "3", "--plugin", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TGallery gallery(3);
    const TImage written = TImage::ReadPng(out);
    ASSERT_FALSE(written.Empty());
    EXPECT_EQ(test::DifferingPixels(written, gallery.Paint()), 0);
    std::remove(out.c_str());

    const TRun badTheme = RunCli({"snapshot", out, "--theme", "7", "--plugin", BRINDLE_SO_PATH});
    EXPECT_EQ(badTheme.ExitCode, 2);
    EXPECT_NE(badTheme.Err.find("--theme needs a theme number, 0 to 4"), std::string::npos);
    const TRun badPath =
        RunCli({"snapshot", "/nonexistent/dir/x.png", "--plugin", BRINDLE_SO_PATH});
    EXPECT_EQ(badPath.ExitCode, 1);
    EXPECT_NE(badPath.Err.find("/nonexistent/dir/x.png"), std::string::npos);
}

} // namespace
} // namespace brindle
