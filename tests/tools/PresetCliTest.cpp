// Presets from the command line: `brindle bank list` and `bank export`, `render --program`,
// `--fxb`, `--fxp` and `--save-fxp`, every factory program rendered, old .pch banks converted,
// and clear failures for foreign, truncated and other plug-ins' files.

#include "tools/CliRunner.h"
#include "tools/OldBankFile.h"
#include "tools/brindle/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;

// Puts the plug-in option right after the verb: Args({"bank", "list", path}) gives {"bank",
// "--plugin", BRINDLE_SO_PATH, "list", path}. Extra must hold at least the verb, because front()
// and begin() + 1 are taken unchecked.
std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {extra.front(), "--plugin", BRINDLE_SO_PATH};
    args.insert(args.end(), extra.begin() + 1, extra.end());
    return args;
}

// Program number -> name, from the lines of `brindle bank list` ("  1* Hall Reverb"); Current
// receives the numbers marked with '*'.
std::map<int, std::string> ParseList(const std::string& out, std::vector<int>* current = nullptr) {
    // Keyed by number, so the map comes back sorted, and a number listed twice keeps its last
    // name.
    std::map<int, std::string> programs;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int number = -1;
        // Lines that do not start with a number, such as headings, are skipped.
        if (!(fields >> number))
            continue;
        // The mark counts only when it follows the digits directly. "  1* Hall Reverb" gives 1
        // with the mark, while "  1 *x" gives no mark and the name "*x".
        if (fields.peek() == '*') {
            fields.get();
            if (current)
                current->push_back(number);
        }
        std::string name;
        // Leading blanks are dropped and the rest of the line, inner spaces included, is the name.
        // A slot listed with no name keeps an empty string, which the factory render test treats
        // as unused.
        std::getline(fields >> std::ws, name);
        programs[number] = name;
    }
    return programs;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before any
// CLI run reads the file.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A missing or unreadable file gives an empty vector, which the size checks after each call then
// reject.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the most significant byte first, as bank files store their integers: 0x3F000000 gives 3F
// 00 00 00.
void PutBE(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(std::uint8_t(v >> s));
}

// Pads with zero bytes up to Size. Text must not be longer than Size, or the pad count wraps
// around.
void PutText(std::vector<std::uint8_t>& b, const std::string& text, std::size_t size) {
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), size - text.size(), 0);
}

// A plain bank of two programs as another host writes it.
std::vector<std::uint8_t> PlainBank(const char* id) {
    std::vector<std::uint8_t> b;
    // The bank header holds the chunk magic, a byte count patched in at the end, the bank magic, a
    // version, the plug-in ID, the plug-in version and the program count. Then come 128 reserved
    // zero bytes, 156 bytes in all.
    PutText(b, "CcnK", 4);
    PutBE(b, 0);
    PutText(b, "FxBk", 4);
    PutBE(b, 1);
    PutText(b, id, 4);
    PutBE(b, 1);
    PutBE(b, 2);
    b.insert(b.end(), 128, 0);
    for (const char* name : {"Plain First", "Plain Second"}) {
        PutText(b, "CcnK", 4);
        // A program's byte count leaves out its first 8 bytes: 56 header bytes minus 8 is 48, and
        // 20 values of 4 bytes bring it to 128.
        PutBE(b, 48 + 4 * 20);
        PutText(b, "FxCk", 4);
        PutBE(b, 1);
        PutText(b, id, 4);
        PutBE(b, 1);
        PutBE(b, 20);
        PutText(b, name, 28);
        for (int i = 0; i < 20; ++i)
            PutBE(b, 0x3F000000); // 0.5f
    }
    // Two programs of 136 bytes after the 156-byte header make 428 bytes. Leaving out the magic
    // and the count itself gives 420, which is written big-endian into bytes 4 to 7.
    const std::uint32_t size = std::uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[std::size_t(4 + i)] = std::uint8_t(size >> (24 - 8 * i));
    return b;
}

TEST(PresetCli, BankListShowsTheFactoryBank) {
    const TRun run = RunCli(Args({"bank", "list"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<int> current;
    const auto programs = ParseList(run.Out, &current);
    // All 128 programs, numbered 0 to 127, are listed, and only Default is marked current.
    EXPECT_EQ(programs.size(), 128u);
    EXPECT_EQ(current, std::vector<int>{0});
    EXPECT_EQ(programs.at(0), "Default");
    EXPECT_EQ(programs.at(1), "Hall Reverb");
    EXPECT_EQ(programs.at(2), "Detune Chorus");
}

TEST(PresetCli, BankListOfAPlainBank) {
    const std::string path = TempPath("plain.fxb");
    WriteBytes(path, PlainBank("BRDL"));
    const TRun run = RunCli(Args({"bank", "list", path}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto programs = ParseList(run.Out);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs.at(1), "Plain Second");
    std::filesystem::remove(path);
}

TEST(PresetCli, ForeignTruncatedAndOtherPluginsFilesFailWithOneLine) {
    const std::string foreign = TempPath("foreign.fxb"), cut = TempPath("cut.fxb"),
                      other = TempPath("other.fxb");
    // Twelve bytes that open like a RIFF wave file, with none of a bank's magic.
    WriteBytes(foreign, {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'});
    auto bank = PlainBank("BRDL");
    // Dropping 30 bytes cuts into the last program's values, so the file ends before the sizes it
    // declares.
    bank.resize(bank.size() - 30);
    WriteBytes(cut, bank);
    // A well-formed bank whose plug-in ID is not this plug-in's.
    WriteBytes(other, PlainBank("XyZw"));
    const struct {
        std::string Path;
        std::string Reason;
    } cases[] = {{foreign, "not a VST bank or preset file"},
                 {cut, "truncated"},
                 {other, "made for another plug-in (ID 'XyZw'"},
                 {TempPath("missing.fxb"), "cannot open"}};
    for (const auto& c : cases) {
        // Each bad file must be refused the same way whether it is listed or rendered.
        for (const auto& args : {Args({"bank", "list", c.Path}),
                                 Args({"render", "--fxb", c.Path, TempPath("never.wav")})}) {
            const TRun run = RunCli(args);
            EXPECT_EQ(run.ExitCode, 1) << c.Path;
            EXPECT_NE(run.Err.find(c.Path + ": " + c.Reason), std::string::npos) << run.Err;
            // Exactly one newline: the reason is a single line with nothing after it.
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        }
    }
    // None of the refused renders created the output file.
    EXPECT_FALSE(std::filesystem::exists(TempPath("never.wav")));
    for (const auto& c : cases)
        std::filesystem::remove(c.Path);
}

// Peak and the samples of a render of program `program` on the demo signal.
AudioData RenderProgram(const std::vector<std::string>& extra, const std::string& out) {
    // Half a second of the demo signal plus a quarter second of tail keeps each render short. The
    // caller's options come before the output path, which goes last.
    std::vector<std::string> args = {"render", "--demo-seconds", "0.5", "--tail", "0.25"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(out);
    const TRun run = RunCli(Args(args));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // On failure an empty AudioData comes back instead of a read of a file that was never written,
    // so the caller's comparisons fail on their own.
    return run.ExitCode == 0 ? ReadAudioFile(out) : AudioData{};
}

TEST(PresetCli, EveryFactoryProgramRendersDistinctFiniteAndWithinFullScale) {
    const auto programs = ParseList(RunCli(Args({"bank", "list"})).Out);
    std::vector<std::pair<int, AudioData>> renders;
    for (const auto& [number, name] : programs) {
        if (name.empty())
            continue; // unused slots hold the defaults
        // One file name is reused and removed after each read, so no render is left between
        // programs.
        const std::string out = TempPath("program.wav");
        AudioData audio = RenderProgram({"--program", std::to_string(number)}, out);
        std::filesystem::remove(out);
        ASSERT_FALSE(audio.Interleaved.empty()) << number;
        double peak = 0.0, energy = 0.0;
        for (float s : audio.Interleaved) {
            ASSERT_TRUE(std::isfinite(s)) << name;
            peak = std::max(peak, double(std::fabs(s)));
            energy += double(s) * s;
        }
        EXPECT_LE(peak, 1.0) << name;
        // This is the root mean square over all samples. Above 1e-3, that is above -60 dB of full
        // scale, the program is not silent.
        EXPECT_GT(std::sqrt(energy / double(audio.Interleaved.size())), 1e-3) << name;
        renders.emplace_back(number, std::move(audio));
    }
    EXPECT_GE(renders.size(), 3u);
    // Every pair is compared once, so n programs give n(n-1)/2 checks, and any two identical
    // renders are reported by number.
    for (std::size_t a = 0; a < renders.size(); ++a)
        for (std::size_t b = a + 1; b < renders.size(); ++b)
            EXPECT_NE(renders[a].second.Interleaved, renders[b].second.Interleaved)
                << renders[a].first << " and " << renders[b].first << " sound the same";
}

TEST(PresetCli, ProgramByNameSavedAsPresetAndLoadedBack) {
    const std::string preset = TempPath("made.fxp"), first = TempPath("first.wav"),
                      second = TempPath("second.wav"), byNumber = TempPath("number.wav");
    // The render of the edited program also writes that program to a preset file, which the rest
    // of the test reloads.
    const AudioData made = RenderProgram(
        {"--program", "Hall Reverb", "--set", "Reverb Time=400", "--save-fxp", preset}, first);
    const auto bytes = ReadBytes(preset);
    // More than the 60 header bytes, so every offset read below lies inside the file.
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    // "FPCh" marks a preset whose state is kept as one opaque chunk rather than a list of values.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FPCh");
    // The program name field begins at byte 28, after seven 4-byte header fields, and "Hall
    // Reverb" fills its first 11 bytes.
    EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 39), "Hall Reverb");
    // The preset alone, with no --program or --set, must reproduce the edited sound sample for
    // sample.
    const AudioData loaded = RenderProgram({"--fxp", preset}, second);
    EXPECT_EQ(made.Interleaved, loaded.Interleaved);
    const AudioData plain = RenderProgram({"--program", "1"}, byNumber);
    EXPECT_NE(plain.Interleaved, made.Interleaved); // the --set changed the sound

    // 128 is one past the last program, since programs are numbered from 0, and the name matches
    // no program.
    for (const auto& bad : {std::vector<std::string>{"--program", "128"},
                            std::vector<std::string>{"--program", "No Such Sound"}}) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), bad.begin(), bad.end());
        args.push_back(TempPath("never.wav"));
        const TRun run = RunCli(Args(args));
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
    }
    for (const auto& path : {preset, first, second, byNumber})
        std::filesystem::remove(path);
}

TEST(PresetCli, BankFileAndProgramTogether) {
    const std::string path = TempPath("two.fxb"), out = TempPath("two.wav"),
                      same = TempPath("same.wav");
    WriteBytes(path, PlainBank("BRDL"));
    const AudioData second = RenderProgram({"--fxb", path, "--program", "Plain Second"}, out);
    // "Plain Second" is the bank's program 1, so the name and the number must choose the same
    // program.
    const AudioData again = RenderProgram({"--fxb", path, "--program", "1"}, same);
    EXPECT_EQ(second.Interleaved, again.Interleaved);
    for (const auto& p : {path, out, same})
        std::filesystem::remove(p);
}

// The samples of a render (the files' own bytes differ: their peak chunk holds the time).
std::vector<float> Render(const std::vector<std::string>& extra, const std::string& name) {
    // The name may have been used by an earlier call, so the old file goes first and the samples
    // read back are this render's.
    const std::string out = TempPath(name);
    std::filesystem::remove(out);
    return RenderProgram(extra, out).Interleaved;
}

TEST(PresetCli, ExportedFactoryBankListsAndRendersAsTheFactoryBank) {
    const std::string bank = TempPath("factory.fxb");
    std::filesystem::remove(bank);
    const TRun exported = RunCli(Args({"bank", "export", bank}));
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    const auto bytes = ReadBytes(bank);
    ASSERT_GT(bytes.size(), 160u);
    // "FBCh" marks a bank stored as one opaque chunk, unlike the plain bank's list of programs.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FBCh");
    // The file lists exactly as the built-in bank does, current-program mark included.
    EXPECT_EQ(RunCli(Args({"bank", "list", bank})).Out, RunCli(Args({"bank", "list"})).Out);
    // Covers the first program after Default, one from the middle and the last one.
    for (const char* number : {"1", "26", "127"}) {
        SCOPED_TRACE(number);
        const std::vector<float> fromFile =
            Render({"--fxb", bank, "--program", number}, "file.wav");
        EXPECT_FALSE(fromFile.empty());
        EXPECT_EQ(fromFile, Render({"--program", number}, "factory.wav"));
    }
}

TEST(PresetCli, BankRendersItsSavedProgramUnlessProgramIsGiven) {
    const std::string bank = TempPath("saved26.fxb");
    std::filesystem::remove(bank);
    // Program 26 with a changed delay mix is made current before the export, so the bank stores
    // the program together with its edit.
    const TRun exported =
        RunCli(Args({"bank", "export", bank, "--program", "26", "--set", "DlyMix=20%"}));
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    std::vector<int> current;
    ParseList(RunCli(Args({"bank", "list", bank})).Out, &current);
    // Listing the file marks 26 as current, not the factory bank's 0.
    EXPECT_EQ(current, std::vector<int>{26});

    const std::vector<float> saved = Render({"--fxb", bank}, "saved.wav");
    EXPECT_EQ(saved, Render({"--program", "26", "--set", "DlyMix=20%"}, "changed.wav"));
    EXPECT_NE(saved, Render({"--program", "26"}, "plain.wav")); // the --set was stored
    // Programs other than the saved one come out of the file as the factory made them.
    EXPECT_EQ(Render({"--fxb", bank, "--program", "1"}, "other.wav"),
              Render({"--program", "1"}, "factory1.wav"));
}

TEST(PresetCli, ExportReplacesAFileOnlyWithForceAndLeavesNoPartialFile) {
    namespace fs = std::filesystem;
    const std::string folder = TempPath("export/"), bank = folder + "kept.fxb";
    fs::create_directories(folder);
    // A file the export must not overwrite unless --force is given.
    std::ofstream(bank) << "someone's file";
    const TRun refused = RunCli(Args({"bank", "export", bank}));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "brindle: bank: " + bank + ": exists; add --force to replace it\n");
    EXPECT_EQ(ReadFile(bank), "someone's file");
    const TRun forced = RunCli(Args({"bank", "export", bank, "--force"}));
    EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
    // With --force the old text is replaced by a bank.
    EXPECT_EQ(ReadFile(bank).substr(0, 4), "CcnK");
    // A path under folders that do not exist must fail with the system's reason, naming the folder
    // that could not take the file.
    const TRun unwritable = RunCli(Args({"bank", "export", folder + "no/such/folder.fxb"}));
    EXPECT_EQ(unwritable.ExitCode, 1);
    EXPECT_NE(unwritable.Err.find("no/such/folder.fxb: cannot create a file in " + folder +
                                  "no/such (No such file or directory)"),
              std::string::npos)
        << unwritable.Err;
    // Only kept.fxb is left, so the failed exports created nothing in the folder, not even a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(PresetCli, OldPchBankIsConvertedAndRenders) {
    const std::string old = TempPath("old.pch"), bank = TempPath("converted.fxb");
    WriteBytes(old, OldPchBytes());
    std::filesystem::remove(bank);
    // --pch reads the old bank into the factory bank before it is exported.
    const TRun exported = RunCli(Args({"bank", "export", bank, "--pch", old}));
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    const auto programs = ParseList(RunCli(Args({"bank", "list", bank})).Out);
    // The old file's three presets touch only the first three programs, and the other 125 stay as
    // they were.
    ASSERT_EQ(programs.size(), 128u);
    EXPECT_EQ(programs.at(0), "Warm Room");
    EXPECT_EQ(programs.at(1), "Hall Reverb"); // an empty preset keeps the factory program
    EXPECT_EQ(programs.at(2), "Bright");
    // The old values land in the factory program of the same number.
    EXPECT_EQ(Render({"--fxb", bank, "--program", "2"}, "old.wav"),
              Render({"--program", "2", "--set", "FxPower=1", "--set", "FX Pre-Shift=300", "--set",
                      "FX Post-Shift=-200"},
                     "set.wav"));

    auto cut = OldPchBytes();
    // Dropping 10 bytes cuts into the last preset's values.
    cut.resize(cut.size() - 10);
    const std::string shortBank = TempPath("cut.pch"), foreign = TempPath("foreign.pch");
    WriteBytes(shortBank, cut);
    // A valid fxb bank, given where an old .pch bank is expected.
    WriteBytes(foreign, PlainBank("BRDL"));
    const struct {
        std::string Path, Reason;
    } cases[] = {{shortBank, "truncated"},
                 {foreign, "not an old .pch bank"},
                 {TempPath("missing.pch"), "cannot open"}};
    for (const auto& c : cases) {
        const TRun run = RunCli(Args({"bank", "export", TempPath("never.fxb"), "--pch", c.Path}));
        EXPECT_EQ(run.ExitCode, 1);
        // rfind at position 0 finds the text only at the start, so the error must begin with it.
        EXPECT_EQ(run.Err.rfind("brindle: bank: " + c.Path + ": " + c.Reason, 0), 0u) << run.Err;
        EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    }
    // None of the refused exports wrote the output.
    EXPECT_FALSE(std::filesystem::exists(TempPath("never.fxb")));
}

} // namespace

namespace {

// params, snapshot and edit set the plug-in up as render does: a program (named in any letter
// case), a preset file, settings; the editor's picture of a preset is the picture of the
// settings that made it.
TEST(PresetCli, ParamsSnapshotAndEditOpenAProgramOrPresetAsRenderDoes) {
    // Saves Hall Reverb with its Reverb Time raised to 1000 as a preset. The tiny render is there
    // only to write that file.
    const std::string preset = TempPath("inspect.fxp");
    const TRun saved = RunCli(
        Args({"render", "--program", "Hall Reverb", "--set", "Reverb Time=1000", "--save-fxp",
              preset, "--demo-seconds", "0.1", "--tail", "0", TempPath("inspect.wav")}));
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
    const struct {
        std::vector<std::string> Options;
        const char* Value; // the "value" line of `params "Reverb Time"`
    } views[] = {
        {{}, "value        1000 (0.787)"},
        {{"--program", "hall reverb"}, "value        480 (0.378)"},
        {{"--program", "1"}, "value        480 (0.378)"},
        {{"--fxp", preset}, "value        1000 (0.787)"},
        {{"--program", "Hall Reverb", "--set", "Reverb Time=700"}, "value        700 (0.551)"},
    };
    // params prints the named parameter, and each view must show its expected value line.
    for (const auto& view : views) {
        std::vector<std::string> args = {"params"};
        args.insert(args.end(), view.Options.begin(), view.Options.end());
        args.push_back("Reverb Time");
        const TRun run = RunCli(Args(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_NE(run.Out.find(view.Value), std::string::npos) << run.Out;
    }

    // Draws the Reverb page with the given options and returns the picture file's bytes, so
    // pictures are compared byte for byte.
    const auto picture = [](const std::string& name, std::vector<std::string> options) {
        const std::string path = TempPath(name);
        std::vector<std::string> args = {"snapshot", "--page", "Reverb"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path);
        const TRun run = RunCli(Args(args));
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return ReadFile(path);
    };
    const std::string plain = picture("plain.png", {});
    // Into the program it was saved from, so the top bar's program box reads the same too.
    const std::string fromPreset =
        picture("preset.png", {"--program", "Hall Reverb", "--fxp", preset});
    const std::string fromSettings =
        picture("settings.png", {"--program", "Hall Reverb", "--set", "Reverb Time=1000"});
    ASSERT_FALSE(plain.empty());
    // The preset and the settings it was saved from must draw the same picture.
    EXPECT_TRUE(fromPreset == fromSettings) << "the preset's picture differs from its settings'";
    EXPECT_FALSE(fromPreset == plain) << "the preset changed nothing in the picture";

    // edit sets the sound up before it opens a window: a wrong program or preset is said in one
    // line with or without a display.
    const struct {
        std::vector<std::string> Options;
        std::string Says;
    } refusals[] = {
        {{"--program", "hal reverb"},
         "brindle: edit: no program is named 'hal reverb'; did you mean 'Hall Reverb'?"},
        {{"--fxp", TempPath("none.fxp")}, "none.fxp"},
        {{"--set", "Reverb Mix=0.4"}, "did you mean 80 (shown 0.400)?"},
    };
    // Each refusal runs edit for zero seconds.
    for (const auto& refusal : refusals) {
        std::vector<std::string> args = {"edit", "--seconds", "0"};
        args.insert(args.end(), refusal.Options.begin(), refusal.Options.end());
        // DISPLAY is set empty, so no window can open, and the refusal line must still come out.
        const TRun run = RunCli(Args(args), {"DISPLAY="});
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        // Each refusal gives one line: the misspelled name gets a suggestion, the missing preset
        // is named by its path, and 0.4 for Reverb Mix gets 80 suggested.
        EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        EXPECT_NE(run.Err.find(refusal.Says), std::string::npos) << run.Err;
    }
}

} // namespace
