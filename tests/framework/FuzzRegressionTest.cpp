// Inputs the fuzz targets once failed on, kept as regression cases: every file below
// tests/framework/fuzz-cases/READER/ is read by that reader and must be read without harm,
// and a fresh instance's state must still save and load afterwards.

#include "StateFixture.h"

#include "fuzz/ReaderTable.h"

namespace brindle::test {
namespace {

TEST_F(StateTest, FuzzFindingsReadWithoutHarm) {
    const std::filesystem::path cases =
        std::filesystem::path(BRINDLE_SOURCE_DIR) / "tests/framework/fuzz-cases";
    auto plugin = MakePlugin();
    int count = 0;
    for (const auto& folder : std::filesystem::directory_iterator(cases)) {
        if (!folder.is_directory())
            continue;
        const fuzz::TReader* reader = fuzz::FindReader(folder.path().filename().string());
        ASSERT_NE(reader, nullptr) << folder.path();
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            reader->Read(*plugin, ReadFileBytes(file.path().string()));
            ++count;
        }
    }
    // The instance is whole: its state reads back byte for byte.
    auto copy = MakePlugin();
    copy->ReadChunk(Chunk(*plugin, false), false);
    EXPECT_EQ(Chunk(*copy, false), Chunk(*plugin, false));
    RecordProperty("cases", count);
}

} // namespace
} // namespace brindle::test
