// The state chunk: the bank and program forms byte for byte, reading every older version, the
// resync at offset 4, truncated and foreign data, and the engine block.

#include "StateFixture.h"

#include "midimap/MapBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace brindle::test {
namespace {

// Little-endian: low byte first; the cast to int16_t gives back negative values such as 0xFFFF as
// -1.
std::int16_t I16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::int16_t(b[at] | b[at + 1] << 8);
}
// Each byte is widened to 32 bits before shifting, so the shift by 24 cannot overflow a signed
// int.
std::int32_t I32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                        std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24);
}
// Reinterprets the 32 bits as a float, so values compare bit for bit with what was stored.
float F32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::bit_cast<float>(I32At(b, at));
}
// Raw characters with no terminator; the caller gives the length.
std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}

// The core block: a 5-byte tag, a 16-bit version and four 16-bit options, 15 bytes in all.
constexpr std::size_t kCoreSize = 5 + 2 + 4 * 2;
// The length of the controller map block that follows the core block (the instance's map).
std::size_t MapBlockSize(const std::vector<std::uint8_t>& b) {
    // Parses the map block with the real reader, starting right after the core block, and uses the
    // length it reports; a failed read fails the test and counts as 0.
    TParamCtrlMap map;
    const std::int32_t length = ReadMapBlock(map, b, kCoreSize);
    EXPECT_GT(length, 0);
    return std::size_t(std::max(length, 0));
}

TEST_F(StateTest, BankChunkIsLaidOutFieldByField) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    plugin->SetProgramName(5, "   "); // blank: written with no values
    plugin->Options.ResetMode = 2;
    plugin->Options.Theme = 4;
    plugin->Options.TempoSync = 6;
    plugin->Options.ModResolution = 9;
    plugin->GetTuner().SetNote(60);
    plugin->GetTuner().SetWaveform(3);
    const auto b = Chunk(*plugin, false);

    // Tag, version 28, then reset mode, theme, tempo sync and modulation resolution in that order.
    EXPECT_EQ(TextAt(b, 0, 5), "DcHnK");
    EXPECT_EQ(I16At(b, 5), 28);
    EXPECT_EQ(I16At(b, 7), 2);
    EXPECT_EQ(I16At(b, 9), 4);
    EXPECT_EQ(I16At(b, 11), 6);
    EXPECT_EQ(I16At(b, 13), 9);
    // The map block has its own tag and version 2.
    EXPECT_EQ(TextAt(b, kCoreSize, 4), "PcMp");
    EXPECT_EQ(I16At(b, kCoreSize + 4), 2);
    // The 32-bit program count follows the map block.
    std::size_t at = kCoreSize + MapBlockSize(b);
    ASSERT_EQ(I32At(b, at), kPrograms);
    at += 4;
    for (int p = 0; p < kPrograms; ++p) {
        ASSERT_EQ(TextAt(b, at, 4), "PgCn") << p;
        EXPECT_EQ(I16At(b, at + 4), 28);
        // Each program block: tag, version, 32-bit name length, the name bytes, a 32-bit value
        // count, then the values as 32-bit floats.
        const std::int32_t nameLength = I32At(b, at + 6);
        const std::string name = TextAt(b, at + 10, std::size_t(nameLength));
        at += 10 + std::size_t(nameLength);
        const std::int32_t count = I32At(b, at);
        at += 4;
        // Program 5 has a blank name, so it is stored with an empty name and a count of 0.
        if (p == 5) {
            EXPECT_EQ(name, "");
            EXPECT_EQ(count, 0);
            continue;
        }
        EXPECT_EQ(name, "Program " + std::to_string(p));
        ASSERT_EQ(count, kParams);
        // Instance-wide parameters are written from the slot, the others from the program.
        for (int i : {0, 10, 100, 326}) {
            const float expected = plugin->GetParamInfo(i)->NotInProgram
                                       ? plugin->GetParamNormalized(i)
                                       : float(((p * 131 + i * 17) % 1000) / 999.0);
            EXPECT_EQ(F32At(b, at + 4 * std::size_t(i)), expected) << p << "/" << i;
        }
        at += 4 * kParams;
    }
    // The sub-preset block: tag, version, group count, then twelve bytes per group with a 32-bit
    // count at offset 8.
    EXPECT_EQ(TextAt(b, at, 6), "SuBpRe");
    EXPECT_EQ(I16At(b, at + 6), 28);
    EXPECT_EQ(I16At(b, at + 8), 8); // the eight groups
    at += 10;
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(TextAt(b, at, 4), "SpGp");
        EXPECT_EQ(I32At(b, at + 8), 0); // no sub-presets yet
        at += 12;
    }
    // The engine block, version 2: tuner note 60, waveform 3, current program 0, 18 bytes.
    EXPECT_EQ(TextAt(b, at, 4), "GFXi");
    EXPECT_EQ(I16At(b, at + 4), 2);
    EXPECT_EQ(I32At(b, at + 6), 60);
    EXPECT_EQ(I32At(b, at + 10), 3);
    EXPECT_EQ(I32At(b, at + 14), 0); // the current program
    at += 18;
    // The A/B compare states, a block of their own with its length: both hold the values shown.
    EXPECT_EQ(TextAt(b, at, 4), "ABcS");
    // The body is a 2-byte version, a 1-byte shown flag, a 4-byte count, then two full sets of
    // kParams floats, one for A and one for B.
    const std::size_t body = 2 + 1 + 4 + 2 * 4 * std::size_t(kParams);
    EXPECT_EQ(I32At(b, at + 4), std::int32_t(body));
    EXPECT_EQ(I16At(b, at + 8), 1); // version
    EXPECT_EQ(b[at + 10], 0);       // A shown
    EXPECT_EQ(I32At(b, at + 11), kParams);
    at += 8 + body;
    // The options block: length, version 1, the oversampling factor (0: none chosen).
    EXPECT_EQ(TextAt(b, at, 4), "OpXt");
    // The length 3 covers the 16-bit version and the one oversampling byte.
    EXPECT_EQ(I32At(b, at + 4), 3);
    EXPECT_EQ(I16At(b, at + 8), 1);
    EXPECT_EQ(b[at + 10], 0);
    // The options block ends the chunk exactly.
    EXPECT_EQ(at + 11, b.size());
}

TEST_F(StateTest, ProgramFormIsOneProgramBlock) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    plugin->SetProgram(7);
    plugin->SetProgramName(7, "  Padded Name  ");
    const auto b = Chunk(*plugin, true);
    // Tag 4, version 2, name length 4, the trimmed name 11, count 4, then the values.
    ASSERT_EQ(b.size(), 4 + 2 + 4 + 11 + 4 + 4 * std::size_t(kParams));
    EXPECT_EQ(TextAt(b, 0, 4), "PgCn");
    EXPECT_EQ(I16At(b, 4), 28);
    EXPECT_EQ(I32At(b, 6), 11);
    EXPECT_EQ(TextAt(b, 10, 11), "Padded Name");
    EXPECT_EQ(I32At(b, 21), kParams);
    // Parameter 50 sits at 25 + 200; (7 * 131 + 50 * 17) % 1000 = 767, so 767 / 999.
    EXPECT_EQ(F32At(b, 25 + 4 * 50), float(((7 * 131 + 50 * 17) % 1000) / 999.0));
}

TEST_F(StateTest, BankChunkReadsBackByteForByte) {
    auto source = MakePlugin();
    FillBank(*source);
    source->Options = {3, 5, 4, 7};
    source->GetTuner().SetNote(65);
    source->GetTuner().SetWaveform(2);
    TSubPresetRecord record{10, "Wide Room", std::vector<float>(25, 0.25f)};
    source->SubPresets.PutSubPreset(10, record);
    const auto saved = Chunk(*source, false);

    auto copy = MakePlugin();
    copy->ReadChunk(saved, false);
    // Writing again after a read must give the same bytes, options, tuner and the sub-preset in
    // slot 10 included.
    EXPECT_EQ(Chunk(*copy, false), saved);
    EXPECT_EQ(copy->Options.ModResolution, 7);
    EXPECT_EQ(copy->GetTuner().Note, 65);
    EXPECT_EQ(copy->GetTuner().Wave, 2);
    EXPECT_FALSE(copy->FullRefreshPending()); // no block runs: applied at once
    EXPECT_TRUE(Messages().empty());
}

TEST_F(StateTest, EngineBlockOfVersionOneAndOddValues) {
    auto source = MakePlugin();
    source->SetProgram(6);
    auto bytes = Chunk(*source, false);
    auto plugin = MakePlugin();
    plugin->ReadChunk(bytes, false);
    EXPECT_EQ(plugin->GetCurrentProgram(), 6);
    // Version 1: the tuner values only; the current program stays. Its writers stored no A/B
    // block after it.
    const std::string_view compare = "ABcS";
    // Cuts the chunk at the A/B tag, so the engine block becomes its last 18 bytes.
    bytes.resize(std::size_t(
        std::search(bytes.begin(), bytes.end(), compare.begin(), compare.end()) - bytes.begin()));
    const std::size_t engine = bytes.size() - 18;
    // Byte 4 of the engine block is the low byte of its version; 1 marks the older form.
    bytes[engine + 4] = 1;
    // With all four note bytes 0xFF the note reads as -1 and comes back as 0.
    bytes[engine + 6] = 0xFF; // note -1 .. clamped into MIDI's range
    bytes[engine + 7] = bytes[engine + 8] = bytes[engine + 9] = 0xFF;
    // Drops the current-program field, which version 1 does not hold.
    bytes.erase(bytes.end() - 4, bytes.end());
    // A different program is chosen first, so it shows that the read leaves it alone.
    plugin->SetProgram(2);
    plugin->ReadChunk(bytes, false);
    EXPECT_EQ(plugin->GetCurrentProgram(), 2);
    EXPECT_EQ(plugin->GetTuner().Note, 0);
}

TEST_F(StateTest, BlankProgramKeepsItsValuesAndLosesItsName) {
    auto source = MakePlugin();
    source->SetProgramName(3, " ");
    // Program 3 is saved with a blank name and no values; the target's filled values for it stay
    // and only the name is cleared.
    const auto saved = Chunk(*source, false);
    auto target = MakePlugin();
    FillBank(*target);
    target->ReadChunk(saved, false);
    EXPECT_EQ(target->GetProgramName(3), "");
    target->SetProgram(3);
    EXPECT_FLOAT_EQ(target->GetParamNormalized(50), float(((3 * 131 + 50 * 17) % 1000) / 999.0));
}

// A bank chunk as a writer of `version` stored it: the options it had, an empty map, two
// programs of `programVersion`.
std::vector<std::uint8_t> OldBank(std::int16_t version, std::int16_t programVersion,
                                  const std::vector<float>& values) {
    // Each option exists only from the version that added it: reset mode from 15, theme from 17,
    // tempo sync from 18, modulation resolution from 23.
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.Raw("DcHnK");
    out.I16(version);
    if (version >= 15)
        out.I16(2); // reset-controller mode
    if (version >= 17)
        out.I16(0x0103); // theme: the low byte counts
    if (version >= 18)
        out.I16(5); // tempo sync
    if (version >= 23)
        out.I16(8); // modulation resolution
    PutEmptyMap(out);
    out.I32(2);
    PutProgramBlock(out, programVersion, "Old One", values);
    PutProgramBlock(out, programVersion, "Old Two", values);
    return bytes;
}

struct TVersionCase {
    std::int16_t Version;
    bool Dialog;
    std::int16_t ResetMode, Theme, TempoSync, ModResolution; // expected; 9 = untouched
};

class OldVersionTest : public StateTest, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(OldVersionTest, LoadsAsItsVersionStoredIt) {
    const TVersionCase c = GetParam();
    auto plugin = MakePlugin();
    // Every option starts at 9, so an option the version lacks shows up as untouched.
    plugin->Options = {9, 9, 9, 9};
    // Values for every parameter: 0.75, with the distortion's last two set apart.
    std::vector<float> values(kParams, 0.75f);
    // Parameters 325 and 326 differ from the rest, so the version-12 rule can be seen.
    values[325] = values[326] = 0.125f;
    plugin->ReadChunk(OldBank(c.Version, c.Version, values), false);

    EXPECT_EQ(plugin->Options.ResetMode, c.ResetMode);
    EXPECT_EQ(plugin->Options.Theme, c.Theme);
    EXPECT_EQ(plugin->Options.TempoSync, c.TempoSync);
    EXPECT_EQ(plugin->Options.ModResolution, c.ModResolution);
    EXPECT_EQ(plugin->GetProgramName(1), "Old Two");
    plugin->SetProgram(1);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(200), 0.75f);
    // Programs older than version 12 get the distortion's last two parameters at defaults.
    const float expected = c.Version < 12 ? plugin->GetParamInfo(325)->Default : 0.125f;
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(325), expected);

    const auto requests = HeadlessUserInterface().Requests();
    // Only the first request is checked, by its kind and title.
    const bool asked = !requests.empty() && requests[0].Kind == TUserRequest::Choice &&
                       requests[0].Title == "Converting Old CC's";
    EXPECT_EQ(asked, c.Dialog);
}

// Of the versions listed only 3 asks the question; the theme expects 3, the low byte of 0x0103.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldVersionTest,
    ::testing::Values(TVersionCase{3, true, 9, 9, 9, 9}, TVersionCase{11, false, 9, 9, 9, 9},
                      TVersionCase{12, false, 9, 9, 9, 9}, TVersionCase{14, false, 9, 9, 9, 9},
                      TVersionCase{15, false, 2, 9, 9, 9}, TVersionCase{17, false, 2, 3, 9, 9},
                      TVersionCase{18, false, 2, 3, 5, 9}, TVersionCase{23, false, 2, 3, 5, 8},
                      TVersionCase{28, false, 2, 3, 5, 8}));

TEST_F(StateTest, ConversionDialogAnswerIsTakenBeforeTheMapIsRead) {
    auto plugin = MakePlugin();
    // The answer is scripted in advance; exactly one request is made and the bank still loads.
    HeadlessUserInterface().Script({"Map as it was"});
    plugin->ReadChunk(OldBank(3, 3, std::vector<float>(kParams, 0.5f)), false);
    const auto requests = HeadlessUserInterface().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Text, "Loading bank from older format. Please choose action to take...");
    EXPECT_EQ(plugin->GetProgramName(0), "Old One");
}

TEST_F(StateTest, ChunkFoundFourBytesIn) {
    auto source = MakePlugin();
    FillBank(*source);
    auto saved = Chunk(*source, false);
    // With four junk bytes before the chunk the tag is found at offset 4 and the rest is read from
    // there, giving back the same bank.
    std::vector<std::uint8_t> shifted{'J', 'U', 'N', 'K'};
    shifted.insert(shifted.end(), saved.begin(), saved.end());
    auto plugin = MakePlugin();
    plugin->ReadChunk(shifted, false);
    EXPECT_EQ(Chunk(*plugin, false), saved);
}

TEST_F(StateTest, ProgramBlockFoundFourBytesInAndBadBlocksSayWhy) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    // The count says three programs; the first block lies four bytes in, the second is not a block
    // at all.
    PutBankStart(out);
    out.I32(3);
    out.Raw("XXXX"); // four stray bytes before a good block
    PutProgramBlock(out, 28, "Shifted", std::vector<float>(kParams, 0.5f));
    out.Raw("BAD!BAD!"); // not a block at 0 nor at 4: skipped with a message
    PutProgramBlock(out, 28, "After", std::vector<float>(kParams, 0.25f));
    auto plugin = MakePlugin();
    plugin->ReadChunk(bytes, false);
    EXPECT_EQ(plugin->GetProgramName(0), "Shifted");
    EXPECT_EQ(plugin->GetProgramName(2), "After");
    // The skipped program leaves its slot with no name, and one message says why; the third block
    // still loads into slot 2.
    EXPECT_EQ(plugin->GetProgramName(1), "");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Invalid program for Brindle V 1.01, will not load.");
}

TEST_F(StateTest, ValueCountsAboveAndBelowTheParameterCount) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    std::vector<float> many(kParams + 40, 0.5f), few(20, 0.25f);
    PutProgramBlock(out, 28, "Many", many);
    auto plugin = MakePlugin();
    // Only the first kParams values are taken, parameter 326 included; the extra 40 are passed
    // over.
    plugin->ReadChunk(bytes, true);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(326), 0.5f);

    // The writer still appends to `bytes`, so clearing it starts a new block.
    bytes.clear();
    PutProgramBlock(out, 28, "Few", few);
    plugin->ReadChunk(bytes, true);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(19), 0.25f);
    // Values past the count keep the 0.5 from the previous load.
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(20), 0.5f); // beyond the count: unchanged
    EXPECT_EQ(plugin->GetProgramName(0), "Few");
}

TEST_F(StateTest, StoredValuesOutsideTheRangeAreClamped) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    std::vector<float> values(kParams, 0.5f);
    values[20] = std::numeric_limits<float>::quiet_NaN();
    values[21] = 7.0f;
    values[22] = -3.0f;
    PutProgramBlock(out, 28, "Odd", values);
    auto plugin = MakePlugin();
    plugin->ReadChunk(bytes, true);
    // A NaN reads as 0, values above 1 as 1 and below 0 as 0.
    EXPECT_EQ(plugin->GetParamNormalized(20), 0.0f);
    EXPECT_EQ(plugin->GetParamNormalized(21), 1.0f);
    EXPECT_EQ(plugin->GetParamNormalized(22), 0.0f);
}

TEST_F(StateTest, TruncatedChunksKeepWhatWasRead) {
    auto source = MakePlugin();
    FillBank(*source);
    const auto saved = Chunk(*source, false);
    const auto fresh = Chunk(*MakePlugin(), false);
    auto plugin = MakePlugin();
    // Cut inside program 2's values: programs 0 and 1 are whole, program 2 partly read.
    const std::size_t programStart = kCoreSize + MapBlockSize(saved) + 4;
    // Names such as "Program 0" are 9 bytes, so every block has the same size.
    const std::size_t blockSize = 4 + 2 + 4 + 9 + 4 + 4 * kParams;
    // Two whole blocks, then program 2's header and 100 values: parameters 0 to 99 are read and
    // the rest are not.
    const std::size_t cut = programStart + 2 * blockSize + 4 + 2 + 4 + 9 + 4 + 4 * 100;
    plugin->ReadChunk(std::span(saved).first(cut), false);
    EXPECT_EQ(plugin->GetProgramName(1), "Program 1");
    EXPECT_EQ(plugin->GetProgramName(2), "Program 2");
    plugin->SetProgram(2);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(99), float(((2 * 131 + 99 * 17) % 1000) / 999.0));
    // Parameter 150 of program 2 was never reached and matches a fresh instance.
    EXPECT_EQ(plugin->GetParamNormalized(150), MakePlugin()->GetParamNormalized(150));
    EXPECT_EQ(plugin->GetProgramName(3), "");

    // Every cut reads without harm; a cut inside the core block changes nothing.
    for (std::size_t n = 0; n < saved.size(); n += 997) {
        auto reader = MakePlugin();
        reader->ReadChunk(std::span(saved).first(n), false);
        if (n < kCoreSize) {
            EXPECT_EQ(Chunk(*reader, false), fresh) << n;
        }
    }
}

TEST_F(StateTest, ForeignAndGarbageChunksChangeNothing) {
    const auto fresh = Chunk(*MakePlugin(), false);
    // A fixed seed gives the same 50 garbage buffers on every run, each under 3000 bytes; none may
    // change the bank.
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<std::uint8_t> garbage(std::size_t(random() % 3000));
        for (auto& byte : garbage)
            byte = std::uint8_t(random());
        auto plugin = MakePlugin();
        plugin->ReadChunk(garbage, false);
        EXPECT_EQ(Chunk(*plugin, false), fresh);
    }
    auto plugin = MakePlugin();
    // Empty data, in the bank form and in the program form, changes nothing.
    plugin->ReadChunk(std::span<const std::uint8_t>(), false);
    plugin->ReadChunk(std::span<const std::uint8_t>(), true);
    EXPECT_EQ(Chunk(*plugin, false), fresh);
}

TEST_F(StateTest, HugeCountsEndAtTheData) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    PutBankStart(out);
    // The count 0x7FFFFFFF and the name length 0x7FFFFFF0 lie far beyond the data; the read stops
    // at its end and program 0 keeps no name.
    out.I32(0x7FFFFFFF);
    out.Raw("PgCn");
    out.I16(28);
    out.I32(0x7FFFFFF0); // a name longer than the data
    auto plugin = MakePlugin();
    plugin->ReadChunk(bytes, false);
    EXPECT_EQ(plugin->GetProgramName(0), "");
}

} // namespace
} // namespace brindle::test
