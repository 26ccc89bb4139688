// The "PcMp" block and .ccm files: exact bytes for small maps, round trips, older versions, and
// blocks cut short.

#include "midimap/MapBlock.h"
#include "midimap/DefaultMaps.h"
#include "midimap/MapFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace brindle {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Builds the default map inside one BeginMapUpdate/EndMapUpdate pair, so the defaults are added as
// one batch and the map is rebuilt once, when the outer update closes.
TParamCtrlMap DefaultMap() {
    TParamCtrlMap map;
    map.BeginMapUpdate();
    AddDefaultTargets(map);
    map.EndMapUpdate();
    return map;
}

// Writes into an empty vector, so the count that WriteMapBlock returns must equal the vector's
// size; every test that writes through here also checks that return value.
TBytes Block(const TParamCtrlMap& map) {
    TBytes bytes;
    const std::int32_t written = WriteMapBlock(map, bytes);
    EXPECT_EQ(written, std::int32_t(bytes.size()));
    return bytes;
}

// Little-endian pieces for hand-made blocks.
struct TBuilder {
    TBytes Bytes;
    // Appends only the low byte of v; the wider helpers are built from this one.
    TBuilder& U8(unsigned v) {
        Bytes.push_back(std::uint8_t(v));
        return *this;
    }
    // Little-endian: U16(0x1234) appends 0x34 and then 0x12.
    TBuilder& U16(unsigned v) { return U8(v & 255).U8(v >> 8); }
    // The cast to unsigned keeps the shifts defined for negative values: I32(-5) appends FB FF FF
    // FF and I32(1) appends 01 00 00 00.
    TBuilder& I32(std::int32_t v) {
        return U16(std::uint32_t(v) & 0xFFFF).U16(std::uint32_t(v) >> 16);
    }
    // Three zero counts, or three zero tags.
    TBuilder& Counts() { return I32(0).I32(0).I32(0); }
    // Three zero bytes, one for each single-source slot; a zero slot carries no entry.
    TBuilder& Tags() { return U8(0).U8(0).U8(0); }
    // Copies only the characters, with no terminator and no length; hand-made blocks write their
    // length fields themselves, ahead of the text.
    TBuilder& Text(const char* s) {
        Bytes.insert(Bytes.end(), s, s + std::strlen(s));
        return *this;
    }
};

// A map edited through the operations, with a bit of everything.
TParamCtrlMap EditedMap() {
    TParamCtrlMap map = DefaultMap();
    // AddTarget hands back a pointer into the entry's target list. The curve fields are changed
    // through it after AddTarget has already rebuilt, which is why Rebuild is called at the end.
    TParamCtrl* t = map.AddTarget(kSourceCC, kTargetParameter, 31, 1);
    t->CurveType = 6;
    t->CurveMin = 500;
    t->CurveMax = 3500;
    t->CurveAmt = 200;
    t->CurveSpd = 3000;
    t->ShowInSlot = true;
    // This is target 2 on CC 1, after the default internal target and the parameter-31 target; the
    // round trip checks its MapAsInteger flag there.
    map.AddTarget(kSourceCC, kTargetParameter, 40, 1)->MapAsInteger = true;
    map.AddTarget(kSourceNRPN, kTargetParameter, 111, 700);
    // Puts a target on RPN 9 whose InputItem reads back as 3; its Reserved value of 77 also goes
    // through the block and back.
    map.AddInputTarget(kSourceRPN, kTargetInput, 3, 2, 9)->Reserved = 77;
    // A target with index -1 on a single source is kept by the block, unlike one on a numbered
    // source such as CC.
    map.AddTarget(kSourceKeyPressure, kTargetAlias, -1, 0);
    // The spaces around the name do not survive: the round trip reads back "Delay mix" and still
    // matches byte for byte, so the trimmed form is what gets written.
    map.GetEntry(kSourceNRPN, 700)->Name = "  Delay mix  ";
    map.PitchBendEntry->Name = "Bend";
    // Recomputes the used lists and the cached curve values after the direct field edits, so the
    // written map and its reread copy agree.
    map.Rebuild();
    return map;
}

TEST(MapBlock, EmptyMapIsThirtySixBytes) {
    const TParamCtrlMap map;
    // The 4 bytes of "PcMp" and a 16-bit version of 2, then for the records and again for the
    // names three 32-bit counts (CC, RPN, NRPN) and three tag slots: 4 + 2 + 2 × (12 + 3) = 36.
    const TBytes expected = TBuilder().Text("PcMp").U16(2).Counts().Tags().Counts().Tags().Bytes;
    EXPECT_EQ(Block(map), expected);
    EXPECT_EQ(expected.size(), 36u);
}

TEST(MapBlock, DefaultMapLayout) {
    const TBytes bytes = Block(DefaultMap());
    // Records of the default map: number, kind, index, show, integer, item, tag 255: 16 bytes.
    std::size_t p = 6;
    // Reads a little-endian 32-bit value. The top byte is widened to unsigned before the shift by
    // 24, because shifting 255 that far as an int would overflow.
    auto i32 = [&](std::size_t at) {
        return std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                            std::uint32_t(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(i32(p), 63);
    // Byte 15 of each record is the curve byte. A value of 255 in all 63 records means every
    // default CC target is on the default curve and carries no curve fields.
    for (int r = 0; r < 63; ++r)
        EXPECT_EQ(bytes[p + 4 + 16 * std::size_t(r) + 15], 255);
    // Skips the count and the CC records: 4 + 63 × 16 = 1012 bytes, which puts p at 1018, where
    // the RPN count of 3 sits.
    p += 4 + 63 * 16;
    EXPECT_EQ(i32(p), 3);
    p += 4 + 3 * 16;
    EXPECT_EQ(i32(p), 0);
    p += 4;
    // 208, 160 and 224 are the MIDI status bytes of channel pressure, key pressure and pitch bend.
    // Each slot holds its tag, a count of 1 and one 16-byte record: 21 bytes.
    for (unsigned tag : {208u, 160u, 224u}) {
        EXPECT_EQ(bytes[p], tag);
        EXPECT_EQ(i32(p + 1), 1);
        p += 5 + 16;
    }
    // The CC names: 118 "Plugin Program" and 119 "Reset All LFO".
    const TBytes names = TBuilder()
                             .I32(2)
                             .U16(118)
                             .U16(15)
                             .U8(14)
                             .Text("Plugin Program")
                             .U16(119)
                             .U16(14)
                             .U8(13)
                             .Text("Reset All LFO")
                             .I32(0)
                             .I32(0)
                             .Tags()
                             .Bytes;
    // The name section follows. It holds a count, then for each name the controller number, a
    // 16-bit value one more than the text length, a one-byte length (14 for "Plugin Program") and
    // the characters. Zero RPN and NRPN name counts and three empty tag slots end the block, so
    // nothing may follow.
    ASSERT_EQ(bytes.size(), p + names.size());
    EXPECT_TRUE(std::equal(names.begin(), names.end(), bytes.begin() + std::ptrdiff_t(p)));
}

TEST(MapBlock, TargetsWithoutIndexAreKeptOnlyOnSingleSources) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetAlias, -1, 4);
    map.AddTarget(kSourceChanPressure, kTargetAlias, -1, 0);
    const TBytes bytes = Block(map);
    // The CC entry, whose only target has index -1, is not written at all, while the
    // channel-pressure entry is: the empty 36 bytes plus one count and one 16-byte record.
    EXPECT_EQ(bytes.size(), 36u + 4 + 16);
    TParamCtrlMap read;
    ReadMapBlock(read, bytes);
    // So reading the block back creates no CC 4 entry.
    EXPECT_EQ(read.GetEntry(kSourceCC, 4), nullptr);
    ASSERT_NE(read.ChanPressureEntry, nullptr);
    EXPECT_EQ(read.ChanPressureEntry->Targets.at(0).TargetIndex, -1);
}

TEST(MapBlock, EntriesAReadWouldNotRecreateLeaveNoNameOrTag) {
    // A named CC entry whose only target has no index, and an emptied pitch-bend entry: reading
    // the block back would drop both, so their names and tag are not written either.
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetAlias, -1, 4);
    map.GetEntry(kSourceCC, 4)->Name = "Four";
    map.AddTarget(kSourcePitchBend, kTargetInternal, 130, 0);
    map.PitchBendEntry->Name = "Bend";
    // DeleteTarget leaves the pitch-bend entry in place with no targets, so only its name would be
    // left to write.
    map.DeleteTarget(kSourcePitchBend, 0, 0);
    const TBytes bytes = Block(map);
    // The block must equal the empty map's block, so neither the name "Four" nor the 224 tag with
    // "Bend" is written.
    EXPECT_EQ(bytes, Block(TParamCtrlMap()));
    TParamCtrlMap read;
    ReadMapBlock(read, bytes);
    // Writing the reread map gives the same bytes, so a second round trip loses nothing more.
    EXPECT_EQ(Block(read), bytes);
}

TEST(MapBlock, ACurveOffTheDefaultIsWrittenInFull) {
    TParamCtrlMap map;
    // Only CurveMax moves off the default of 4000, yet the whole curve gets written.
    map.AddTarget(kSourceCC, kTargetParameter, 30, 2)->CurveMax = 3999;
    map.Rebuild();
    const TBytes bytes = Block(map);
    const TBytes record = TBuilder()
                              .I32(1)
                              .I32(2)
                              .U8(0)
                              .I32(30)
                              .U8(0)
                              .U8(0)
                              .I32(0)
                              .U8(1)
                              .U16(0)
                              .U16(3999)
                              .U16(0)
                              .U16(1000)
                              .Bytes;
    // After the magic and version, at offset 6, come a count of 1 and then CC 2's record. Its
    // curve byte holds the curve type, here 1, instead of 255, and is followed by min, max, amount
    // and speed as 16-bit values.
    EXPECT_TRUE(std::equal(record.begin(), record.end(), bytes.begin() + 6));
}

TEST(MapBlock, RoundTripIsByteForByteAndReplacesTheWholeMap) {
    const TParamCtrlMap edited = EditedMap();
    const TBytes bytes = Block(edited);
    TParamCtrlMap read;
    read.AddTarget(kSourceCC, kTargetParameter, 50, 60); // gone after the read
    // ReadMapBlock returns the number of bytes it consumed, and a full read consumes the whole
    // block.
    EXPECT_EQ(ReadMapBlock(read, bytes), std::int32_t(bytes.size()));
    // The entry added before the read is gone, so a read replaces the map rather than merging into
    // it.
    EXPECT_EQ(read.GetEntry(kSourceCC, 60), nullptr);
    EXPECT_EQ(Block(read), bytes);
    // Target 1 on CC 1 is the one EditedMap added for parameter 31, after the default internal
    // target at position 0.
    const TParamCtrl* t = read.FindTarget(kSourceCC, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CurveType, 6);
    EXPECT_EQ(t->CurveSpd, 3000);
    EXPECT_TRUE(t->ShowInSlot);
    // Cached values are recomputed on read: a CurveMin of 500 on the 0..4000 scale gives 0.125.
    EXPECT_DOUBLE_EQ(t->CachedMin, 0.125);
    EXPECT_TRUE(read.FindTarget(kSourceCC, 1, 2)->MapAsInteger);
    EXPECT_EQ(read.FindTarget(kSourceRPN, 9, 0)->Reserved, 77);
    EXPECT_EQ(read.FindTarget(kSourceRPN, 9, 0)->InputItem, 3);
    EXPECT_EQ(read.GetEntry(kSourceNRPN, 700)->Name, "Delay mix");
    EXPECT_EQ(read.PitchBendEntry->Name, "Bend");
    // The read closes its update batch again, which leaves the counter at zero.
    EXPECT_EQ(read.UpdateCount, 0);
}

TEST(MapBlock, VersionOneHasNoIntegerByte) {
    const TBytes v1 = TBuilder()
                          .Text("PcMp")
                          .U16(1)
                          .I32(1)
                          .I32(5)  // CC 5
                          .U8(0)   // Parameter
                          .I32(40) // index 40
                          .U8(1)   // shown in slot
                          .I32(0)  // input item
                          .U8(255) // default curve
                          .I32(0)
                          .I32(0)
                          .Tags()
                          .I32(1)
                          .U16(5)
                          .U16(4)
                          .U8(3)
                          .Text("Mod")
                          .I32(0)
                          .I32(0)
                          .Tags()
                          .Bytes;
    TParamCtrlMap map;
    // Version 1 records are 15 bytes, with no integer byte after the show byte. The reader has to
    // leave that byte out for version 1 to land on the counts and names that follow.
    EXPECT_EQ(ReadMapBlock(map, v1), std::int32_t(v1.size()));
    const TParamCtrl* t = map.FindTarget(kSourceCC, 5, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TargetIndex, 40);
    EXPECT_TRUE(t->ShowInSlot);
    // With no byte to read, MapAsInteger stays false.
    EXPECT_FALSE(t->MapAsInteger);
    EXPECT_EQ(map.GetEntry(kSourceCC, 5)->Name, "Mod");
}

TEST(MapBlock, AForeignStreamLeavesTheMapAlone) {
    TParamCtrlMap map = DefaultMap();
    // One wrong character in the magic is enough for the reader to return 0.
    const TBytes foreign = TBuilder().Text("PcMq").U16(2).Bytes;
    EXPECT_EQ(ReadMapBlock(map, foreign), 0);
    // Two bytes cannot hold the magic, so this also returns 0.
    EXPECT_EQ(ReadMapBlock(map, TBytes{'P', 'c'}), 0);
    // The used list still has the default map's size, so the failed reads changed nothing.
    EXPECT_EQ(map.UsedCC.size(), DefaultMap().UsedCC.size());
    // At a position inside a larger stream.
    TBytes stream = {1, 2, 3};
    // WriteMapBlock appends its block after the three bytes already in the stream.
    WriteMapBlock(map, stream);
    TParamCtrlMap read;
    // Reading from offset 3 returns the bytes consumed from there, not the length of the stream.
    EXPECT_EQ(ReadMapBlock(read, stream, 3), std::int32_t(stream.size() - 3));
    // An offset past the end reads nothing.
    EXPECT_EQ(ReadMapBlock(read, stream, 500), 0);
}

TEST(MapBlock, EveryTruncationReadsWhatIsThere) {
    const TBytes bytes = Block(EditedMap());
    // Each prefix from 4 bytes (just the magic) upward is read as far as it goes. The return value
    // always equals the prefix length, and the update counter is back at zero, so a read that is
    // cut short still closes its batch.
    for (std::size_t n = 4; n < bytes.size(); ++n) {
        TParamCtrlMap map;
        const TBytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(ReadMapBlock(map, cut), std::int32_t(n));
        EXPECT_EQ(map.UpdateCount, 0);
    }
}

TEST(MapBlock, HugeCountsAndNamesForMissingEntriesAreHarmless) {
    const TBytes bytes = TBuilder()
                             .Text("PcMp")
                             .U16(2)
                             .I32(0x7FFFFFFF) // far more CC records than follow
                             .I32(300)        // CC 300 does not exist
                             .U8(0)
                             .I32(20)
                             .U8(0)
                             .U8(0)
                             .I32(0)
                             .U8(255)
                             .Bytes;
    TParamCtrlMap map;
    // The reader stops at the end of the data instead of trusting the count, and it adds nothing
    // for CC 300. So every byte is consumed and the map stays empty.
    EXPECT_EQ(ReadMapBlock(map, bytes), std::int32_t(bytes.size()));
    EXPECT_TRUE(map.Empty());
    const TBytes names = TBuilder()
                             .Text("PcMp")
                             .U16(2)
                             .Counts()
                             .Tags()
                             .I32(1)
                             .U16(9) // no entry 9
                             .U16(2)
                             .U8(1)
                             .Text("x")
                             .I32(-5) // negative counts read nothing
                             .I32(0)
                             .U8(224) // a name for a missing pitch-bend entry
                             .U16(2)
                             .U8(1)
                             .Text("y")
                             .U8(0)
                             .U8(0)
                             .Bytes;
    // Names whose entries do not exist are consumed without creating entries, and a negative count
    // reads nothing. All bytes are used and the map stays empty.
    EXPECT_EQ(ReadMapBlock(map, names), std::int32_t(names.size()));
    EXPECT_TRUE(map.Empty());
}

class MapFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates the folder,
        // so Folder is taken from the edited buffer afterwards.
        char pattern[] = "/tmp/brindle-ccm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    // Removes the folder together with whatever a test left in it.
    void TearDown() override { std::filesystem::remove_all(Folder); }
    std::filesystem::path Folder;
};

TEST_F(MapFile, SaveAndLoadAreByteForByte) {
    const TParamCtrlMap edited = EditedMap();
    const auto path = Folder / "edited.ccm";
    std::string error;
    // On failure error holds the message; it is streamed so that a failing run shows it.
    ASSERT_TRUE(SaveMapFile(edited, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const TBytes file((std::istreambuf_iterator<char>(in)), {});
    // The file holds exactly the block bytes, with no header of its own.
    EXPECT_EQ(file, Block(edited));
    TParamCtrlMap loaded;
    ASSERT_TRUE(LoadMapFile(loaded, path, error));
    // Loading the file and writing it again gives the file's bytes back.
    EXPECT_EQ(Block(loaded), file);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), {}), 1);
}

TEST_F(MapFile, FailuresLeaveMapAndFileAsTheyWere) {
    std::string error;
    TParamCtrlMap map = DefaultMap();
    EXPECT_FALSE(LoadMapFile(map, Folder / "missing.ccm", error));
    // The message names the file that failed.
    EXPECT_NE(error.find("missing.ccm"), std::string::npos);
    EXPECT_FALSE(SaveMapFile(map, Folder / "no" / "such" / "folder.ccm", error));
    EXPECT_NE(error.find("folder.ccm"), std::string::npos);
    // A foreign file: false, no message, map unchanged.
    std::ofstream(Folder / "foreign.ccm") << "RIFF....WAVE";
    EXPECT_FALSE(LoadMapFile(map, Folder / "foreign.ccm", error));
    // error still held the save failure's message at this point, so this also shows that loading a
    // foreign file clears it.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(map.UsedCC.size(), DefaultMap().UsedCC.size());
    // Saving over an existing file replaces it whole.
    const auto path = Folder / "map.ccm";
    ASSERT_TRUE(SaveMapFile(EditedMap(), path, error));
    ASSERT_TRUE(SaveMapFile(TParamCtrlMap(), path, error));
    // 36 bytes is the empty map's block, so nothing of the larger edited file remains.
    EXPECT_EQ(std::filesystem::file_size(path), 36u);
}

} // namespace
} // namespace brindle
