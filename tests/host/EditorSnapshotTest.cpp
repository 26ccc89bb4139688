// The snapshot request through the dispatcher, as the brindle command sends it: a private
// effVendorSpecific index writes the editor gallery; any other vendor request answers 0.

#include "PluginHarness.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace brindle::test {
namespace {

std::string PngPath(const char* Name) {
    return ::testing::TempDir() + "brindle_snapshot_" + std::to_string(getpid()) + "_" + Name;
}

bool StartsLikePng(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    char header[8] = {};
    file.read(header, 8);
    return file.gcount() == 8 && std::string(header + 1, 3) == "PNG";
}

TEST_F(PluginTest, SnapshotRequestWritesTheGalleryOfATheme) {
    std::string path = PngPath("theme4.png");
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, kBrindleSnapshotRequest, 4, path.data()), 1);
    EXPECT_TRUE(StartsLikePng(path));
    std::remove(path.c_str());
}

TEST_F(PluginTest, OtherVendorRequestsAndBadSnapshotsAnswerZero) {
    std::string path = PngPath("other.png");
    // Requests hosts send for their own purposes are not ours.
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, FourCC('s', 't', 'C', 'A'), 4, path.data()), 0);
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, 0, 0, nullptr), 0);
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, kBrindleSnapshotRequest, 0, nullptr), 0);
    // Themes outside 0..4 and unwritable files fail without writing anything.
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, kBrindleSnapshotRequest, 5, path.data()), 0);
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, kBrindleSnapshotRequest, -1, path.data()), 0);
    EXPECT_FALSE(StartsLikePng(path));
    std::string unwritable = "/nonexistent-folder/x.png";
    EXPECT_EQ(Plugin->Dispatch(effVendorSpecific, kBrindleSnapshotRequest, 1, unwritable.data()),
              0);
}

} // namespace
} // namespace brindle::test
