// The `brindle` command run as a subprocess: the info, params, completion and help verbs on the
// built plug-in, how every verb finds the plug-in, and clear failures on bad input.

#include "tools/CliRunner.h"

#include "engine/EngineParamTable.h"
#include "framework/StandardParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Path of a shared library of the system that is certainly not a plug-in.
std::string SystemLibraryPath() {
    // Asks with RTLD_NOLOAD first, which yields a handle only if libm is already mapped into the
    // test process, and loads it only when it is not. The C math library is used because it is a
    // real shared object that exports no plug-in entry.
    void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen("libm.so.6", RTLD_NOW);
    // RTLD_DI_LINKMAP fills in the loader's own record for the handle, whose l_name is the path
    // the loader resolved, so the test gets a full path without guessing where the system keeps
    // its libraries.
    link_map* map = nullptr;
    // Any failure gives an empty string; the bad-input test asserts against that before using the
    // path.
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return "";
    return map->l_name;
}

// The value printed after the field name on the line that starts with it.
std::string FieldValue(const std::string& out, const std::string& field) {
    // Scans the output of `info`, one field per row, and returns the value of the first row that
    // begins with the field name.
    for (const std::string& line : Lines(out)) {
        // The trailing blank makes the name match as a whole: a field name that is only the first
        // words of a longer one cannot take that longer row's value.
        if (line.rfind(field + " ", 0) != 0)
            continue;
        // Skips the blank padding that lines up the value column. A row holding only the name
        // gives "", and an absent field gives "<missing>", so a failed EXPECT_EQ shows which case
        // it was.
        const std::size_t value = line.find_first_not_of(' ', field.size());
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "<missing>";
}

// Every identity and capability field of the VST 2.x build is compared exactly, and a good run
// must also write nothing to stderr.
TEST(Cli, InfoPrintsTheRecordIdentityAndCapabilities) {
    const TRun run = RunCli({"info", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const struct {
        const char* Field;
        const char* Value;
    } expected[] = {
        {"entry", "VSTPluginMain"},
        {"magic", "VstP (1450406992)"},
        {"unique ID", "BRDL (1112687692)"},
        {"version", "1"},
        {"flags", "0x31 HasEditor CanReplacing ProgramChunks"},
        {"programs", "128"},
        {"parameters", "327"},
        {"inputs", "2"},
        {"outputs", "2"},
        {"initial delay", "44"},
        {"io ratio", "0x00000001"},
        {"effect name", "Brindle V 1.01"},
        {"vendor", "Zentrope"},
        {"product", "Brindle V 1.01"},
        {"vendor version", "1"},
        {"VST version", "2100"},
        {"category", "0"},
        {"canDo receiveVstEvents", "1"},
        {"canDo receiveVstMidiEvent", "1"},
        {"canDo sendVstEvents", "-1"},
        {"canDo offline", "-1"},
    };
    // Each field is looked up on its own, so one wrong value does not hide the others.
    for (const auto& e : expected)
        EXPECT_EQ(FieldValue(run.Out, e.Field), e.Value) << e.Field;
}

// The table `params` prints has a header row and then one row per parameter, in index order.
TEST(Cli, ParamsPrintsEveryParameterWithItsUnitsRangeAndChoices) {
    const TRun run = RunCli({"params", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = Lines(run.Out);
    // One header row plus the 327 parameters, the same count `info` reports.
    ASSERT_EQ(lines.size(), 1u + 327u);
    for (const char* column : {"index", "name", "value", "range", "step", "display", "choices"})
        EXPECT_NE(lines[0].find(column), std::string::npos) << column;
    const struct {
        int Index;
        std::vector<std::string> Words; // in the order the row shows them
    } rows[] = {
        {0, {"Volume", "90", "0..127", "1", "0.709"}},
        {2, {"Mute", "0", "0..1", "1", "Off", "Off, On"}},
        {23, {"Reverb Time", "1000", "0..1270", "1", "0.787"}},
        {27, {"Reverb Mode", "0", "0..64", "1", "Big1", "Big1, Big2, Medium1"}},
        {36, {"Reverb Filter1 Cutoff", "4096", "10..16384", "1", "4.10 khz"}},
        {75, {"Dist Type Left", "1", "1..64", "1", "OldValves", "OldValves, TubeScream1"}},
        {252, {"FXMod Src1", "0", "0..12", "1", "---", "---, FXLFO1, FXLFO2"}},
        {326, {"DistVolTrackType", "0", "0..32", "1", "Off", "Off, 2Amp, MOpt1, 2Amp2x"}},
    };
    for (const auto& row : rows) {
        // Row Index sits at position Index + 1 because position 0 is the header.
        const std::string& line = lines[std::size_t(row.Index) + 1];
        // The index followed by two blanks anchors the search at the index column. Each word is
        // then searched from where the previous one was found, so the words must appear in the
        // listed order, not merely somewhere in the row.
        std::size_t at = line.find(std::to_string(row.Index) + "  ");
        for (const std::string& word : row.Words) {
            // Checked before each search, so a missing index or missing earlier word stops this
            // row at once instead of reporting every later word as missing too.
            ASSERT_NE(at, std::string::npos) << line;
            at = line.find(word, at);
            EXPECT_NE(at, std::string::npos) << word << " in: " << line;
        }
        // A row must not end in padding, even when its choices column is empty.
        EXPECT_EQ(line.back() == ' ', false) << line;
    }
    // --choices lists every name with its value.
    const TRun all = RunCli({"params", "--choices"});
    ASSERT_EQ(all.ExitCode, 0) << all.Err;
    // Dist Type values start at 1, so the first choice is listed as 1.
    EXPECT_NE(all.Out.find("choices: 1 OldValves, 2 TubeScream1"), std::string::npos);
    EXPECT_NE(all.Out.find("12 Rock, 13 SynDist, "), std::string::npos);
    // The newline right after the last name shows the list ends without a trailing comma or blank.
    EXPECT_NE(all.Out.find("15 SynDist3\n"), std::string::npos);
    EXPECT_NE(all.Out.find("119 SinMulti2"), std::string::npos);
}

// A parameter can be named by name or by index; each form prints a full block with value, range,
// default, choices and description.
TEST(Cli, ParamsNameShowsOneParameterInFull) {
    const TRun run = RunCli({"params", "Reverb Mode"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* text : {"Reverb Mode (parameter 27)", "value        0 (Big1)",
                             "range        0..64, step 1", "default      0 (Big1)",
                             "0 Big1, 1 Big2, 2 Medium1, 3 Medium2, 4 Medium3, 5 Medium4, 6 Small",
                             "description  Type of reverb."})
        EXPECT_NE(run.Out.find(text), std::string::npos) << text << "\n" << run.Out;
    const TRun byIndex = RunCli({"params", "--plugin", BRINDLE_SO_PATH, "23"});
    ASSERT_EQ(byIndex.ExitCode, 0) << byIndex.Err;
    EXPECT_NE(byIndex.Out.find("Reverb Time (parameter 23)"), std::string::npos);
    // A parameter without choices takes either its raw number or the form its display shows, and
    // the block says both.
    EXPECT_NE(byIndex.Out.find("a number 0..1270, or as the display shows it: 0%..100%"),
              std::string::npos)
        << byIndex.Out;
    // Only one name is accepted; a second one is refused with exit 1, not silently ignored.
    const TRun two = RunCli({"params", "Volume", "Pan"});
    EXPECT_EQ(two.ExitCode, 1);
    EXPECT_NE(two.Err.find("one parameter at a time"), std::string::npos) << two.Err;
    // A near miss of a real name gets the closest name as a suggestion, on one exact stderr row.
    const TRun typo = RunCli({"params", "Reverb Tme"});
    EXPECT_EQ(typo.ExitCode, 1);
    EXPECT_EQ(typo.Err, "brindle: params: unknown parameter 'Reverb Tme'; did you mean "
                        "'Reverb Time'?\n");
}

// A small reader for the JSON `params --json` writes: objects, arrays, strings, numbers, true
// and false; enough to read it back the way a script would.
struct TJson {
    // Null is the default, and it is also what a missing key yields. Numbers and booleans share
    // Value, where true is 1 and false is 0.
    enum { Null, Bool, Number, String, Array, Object } Type = Null;
    double Value = 0.0;
    std::string Text;
    std::vector<TJson> Items;
    std::vector<std::pair<std::string, TJson>> Fields;

    // A linear search that returns the first field with the key, so duplicate keys resolve to the
    // earliest one.
    const TJson& operator[](const std::string& key) const {
        for (const auto& [name, value] : Fields)
            if (name == key)
                return value;
        // A missing key returns a shared Null value, not an error, so chained lookups such as
        // entry["choices"].Items give an empty list and the EXPECT that follows fails with a
        // readable value instead of crashing the test.
        static const TJson missing;
        return missing;
    }
};

// A recursive-descent reader. It keeps a reference to the text and a cursor into it, so the string
// must outlive the reader; the tests pass a TRun's Out, which lives for the whole test.
class TJsonReader {
public:
    explicit TJsonReader(const std::string& text) : Text(text) {}

    // The whole text must be one value: after it, only whitespace may remain. The comma operator
    // skips that whitespace before the cursor is compared with the end.
    bool Read(TJson& value) { return Value(value) && (Skip(), At == Text.size()); }

private:
    // The cast to unsigned char keeps std::isspace defined for bytes above 127.
    void Skip() {
        while (At < Text.size() && std::isspace(static_cast<unsigned char>(Text[At])))
            ++At;
    }
    // Skips whitespace before looking, so callers never skip it themselves before a brace,
    // bracket, colon or comma.
    bool Take(char c) {
        Skip();
        if (At < Text.size() && Text[At] == c) {
            ++At;
            return true;
        }
        return false;
    }
    bool String(std::string& out) {
        if (!Take('"'))
            return false;
        while (At < Text.size() && Text[At] != '"') {
            char c = Text[At++];
            if (c == '\\') {
                if (At >= Text.size())
                    return false;
                c = Text[At++];
                if (c == 'u') {
                    out += char(std::stoi(Text.substr(At, 4), nullptr, 16));
                    At += 4;
                    continue;
                }
            }
            out += c;
        }
        // The closing quote must be there; text that ends inside a string fails here.
        return Take('"');
    }
    // Chooses the kind of value from its first non-blank character: brace, bracket, quote, true or
    // false, and anything else is read as a number.
    bool Value(TJson& value) {
        Skip();
        if (At >= Text.size())
            return false;
        const char c = Text[At];
        if (c == '{') {
            value.Type = TJson::Object;
            ++At;
            // An empty object is taken before the loop because the loop's body expects a key.
            if (Take('}'))
                return true;
            do {
                std::pair<std::string, TJson> field;
                // Each field is a string key, a colon and any value, read recursively; the fields
                // are kept in the order of the text.
                if (!String(field.first) || !Take(':') || !Value(field.second))
                    return false;
                value.Fields.push_back(std::move(field));
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            value.Type = TJson::Array;
            ++At;
            if (Take(']'))
                return true;
            do {
                // The item is added first and then read in place, which avoids a copy of nested
                // arrays and objects.
                value.Items.emplace_back();
                if (!Value(value.Items.back()))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            value.Type = TJson::String;
            return String(value.Text);
        }
        // The word is compared at the cursor without checking what follows it.
        for (const char* word : {"true", "false"})
            if (Text.compare(At, std::strlen(word), word) == 0) {
                value.Type = TJson::Bool;
                value.Value = word[0] == 't';
                At += std::strlen(word);
                return true;
            }
        // std::stod sees at most 40 characters and reports through used how many it consumed; the
        // cursor advances by exactly that. For "0.709," used is 5, and the comma is left for the
        // enclosing array or object.
        std::size_t used = 0;
        value.Type = TJson::Number;
        value.Value = std::stod(Text.substr(At, 40), &used);
        At += used;
        return used > 0;
    }

    // Borrowed and not copied; it is read by reference for the reader's whole life.
    const std::string& Text;
    std::size_t At = 0;
};

// `params --json` must read back as an array of 327 objects whose name, range, step and default
// match the parameter tables the plug-in is built from.
TEST(Cli, ParamsJsonReadsBackWithTheRangesOfTheParameterRecords) {
    const TRun run = RunCli({"params", "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TJson params;
    ASSERT_TRUE(TJsonReader(run.Out).Read(params)) << run.Out.substr(0, 400);
    ASSERT_EQ(params.Type, TJson::Array);
    ASSERT_EQ(params.Items.size(), 327u);
    for (int i = 0; i < 327; ++i) {
        const TJson& entry = params.Items[std::size_t(i)];
        SCOPED_TRACE(i);
        // Each entry's index equals its position, so the array is complete and in order.
        ASSERT_EQ(entry["index"].Value, i);
        // These start at the values used for parameters whose row has no Step: a standard
        // parameter keeps a step of 1.
        double min = 0, max = 0, step = 1, defaultValue = 0;
        std::string name;
        // A non-negative engine number selects the engine table's row. Otherwise kStandardParams
        // is indexed by the plug-in index itself.
        if (const int number = brindle::EngineNumberOf(i); number >= 0) {
            const auto& row = brindle::param_table::kEngineParams[std::size_t(number)];
            min = row.Min, max = row.Max, step = row.Step, defaultValue = row.Default;
            name = row.Name;
        } else {
            const auto& row = brindle::kStandardParams[i];
            min = row.Min, max = row.Max, defaultValue = row.Default;
            name = row.Name;
        }
        EXPECT_EQ(entry["name"].Text, name);
        EXPECT_EQ(entry["min"].Value, min);
        EXPECT_EQ(entry["max"].Value, max);
        // Compared as float, so a step stored at a different width still matches.
        EXPECT_FLOAT_EQ(float(entry["step"].Value), float(step));
        // A fresh instance holds the defaults (those of program 0 for the program's values).
        EXPECT_GE(entry["value"].Value, min);
        EXPECT_LE(entry["value"].Value, max);
        // The normalized value must map back to the plain value within 1e-4 of the range. For
        // Volume, 0..127 at 90, normalized is about 0.7087, and 0 + 0.7087 * 127 gives 90.0.
        EXPECT_NEAR(entry["value"].Value, min + entry["normalized"].Value * (max - min),
                    1e-4 * (max - min));
        // A fresh instance holds each default exactly, so this comparison allows no tolerance.
        EXPECT_EQ(entry["default"].Value, defaultValue);
        EXPECT_EQ(entry["units_known"].Type, TJson::Bool);
        EXPECT_EQ(entry["choices"].Type, TJson::Array);
        // Every choice value falls inside its parameter's range and has a non-empty name.
        for (const TJson& choice : entry["choices"].Items) {
            EXPECT_GE(choice["value"].Value, min);
            EXPECT_LE(choice["value"].Value, max);
            EXPECT_FALSE(choice["name"].Text.empty());
        }
    }
    // Choice names as the display shows them: reverb modes, LFO sources, filter types.
    auto names = [&](int index) {
        std::vector<std::string> list;
        for (const TJson& choice : params.Items[std::size_t(index)]["choices"].Items)
            list.push_back(choice["name"].Text);
        return list;
    };
    EXPECT_EQ(names(27), (std::vector<std::string>{"Big1", "Big2", "Medium1", "Medium2", "Medium3",
                                                   "Medium4", "Small"}));
    EXPECT_EQ(names(10), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(names(252).size(), 7u);
    // The filter type at index 35 has 51 choices, and the last is LPLow4.
    EXPECT_EQ(names(35).size(), 51u);
    EXPECT_EQ(names(35).back(), "LPLow4");
    EXPECT_EQ(names(300), (std::vector<std::string>{"Series", "Parallel"}));
    // A continuous parameter such as Reverb Time still has a choices array, just an empty one.
    EXPECT_TRUE(names(23).empty());

    // With a name, the output is a single object instead of an array of objects.
    const TRun one = RunCli({"params", "--json", "Dist Type Left"});
    TJson entry;
    ASSERT_TRUE(TJsonReader(one.Out).Read(entry)) << one.Out;
    EXPECT_EQ(entry["name"].Text, "Dist Type Left");
    // Dist Type values start at 1, so the choice at position 11 has value 12. That agrees with "12
    // Rock" in the --choices list. at() makes a short list fail the test instead of reading past
    // it.
    EXPECT_EQ(entry["choices"].Items.at(11)["name"].Text, "Rock");
    EXPECT_EQ(entry["choices"].Items.at(11)["value"].Value, 12);
}

// The overview names every verb and the global options; each verb's own help lists the options it
// takes and leaves out those it refuses.
TEST(Cli, HelpExplainsEveryVerbAndListsTheOptionsItTakes) {
    const TRun overview = RunCli({"--help"});
    EXPECT_EQ(overview.ExitCode, 0);
    for (const char* word :
         {"info", "params", "render", "completion", "help", "--plugin", "--sample-rate",
          "--block-size", "--host-version", "--version", "BRINDLE_PLUGIN", "Exit status"})
        EXPECT_NE(overview.Out.find(word), std::string::npos) << word;
    // Each verb's help is checked for options it must list and options it must not list.
    const struct {
        const char* Verb;
        std::vector<std::string> Listed;
        std::vector<std::string> NotListed;
    } verbs[] = {
        {"info", {"--plugin", "--host-version"}, {"--sample-rate", "--block-size", "--set"}},
        {"params",
         {"--plugin", "--sample-rate", "--block-size", "--host-version", "--json", "--choices",
          "--program", "--fxb", "--fxp", "--set"},
         {"--tail", "--force"}},
        {"render",
         {"--plugin", "--block-size", "--host-version", "--set", "--tail", "--max-tail", "--force",
          "--bits", "--channels", "--no-latency-compensation"},
         {"--sample-rate", "--float", "--pcm24", "--pcm16"}},
        {"snapshot", {"--page", "--program", "--fxb", "--fxp", "--set"}, {"--tail"}},
        {"edit", {"--audio", "--program", "--fxb", "--fxp", "--set"}, {"--tail"}},
        {"bank",
         {"--plugin", "--fxb", "--pch", "--program", "--set", "--force"},
         {"--sample-rate", "--tail"}},
        {"completion", {}, {"--plugin"}},
        {"help", {}, {"--plugin"}},
    };
    for (const auto& verb : verbs) {
        SCOPED_TRACE(verb.Verb);
        const TRun help = RunCli({"help", verb.Verb});
        EXPECT_EQ(help.ExitCode, 0);
        // Every verb's help begins its usage with the command and the verb.
        EXPECT_NE(help.Out.find(std::string("Usage: brindle ") + verb.Verb), std::string::npos)
            << help.Out;
        // A long option name stands on a line of its own.
        for (const std::string& option : verb.Listed)
            EXPECT_TRUE(help.Out.find("  " + option + " ") != std::string::npos ||
                        help.Out.find("  " + option + "\n") != std::string::npos)
                << option;
        // An unlisted option may not appear followed by a blank in the option column.
        for (const std::string& option : verb.NotListed)
            EXPECT_EQ(help.Out.find("  " + option + " "), std::string::npos) << option;
    }
    // `VERB --help` prints the same usage as `help VERB`.
    const TRun verbHelp = RunCli({"params", "--help"});
    EXPECT_EQ(verbHelp.ExitCode, 0);
    EXPECT_NE(verbHelp.Out.find("Usage: brindle params"), std::string::npos);
    // Options a verb does not list are refused by it.
    const TRun refused = RunCli({"info", "--sample-rate", "48000"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find("unknown option '--sample-rate'"), std::string::npos);
}

// The three spellings print the same single row and exit 0.
TEST(Cli, VersionNamesTheCommandAndItsRelease) {
    for (const char* spelling : {"--version", "version", "-V"}) {
        const TRun run = RunCli({spelling});
        EXPECT_EQ(run.ExitCode, 0) << spelling;
        EXPECT_EQ(run.Out, "brindle 1.01\n") << spelling;
    }
}

// lilv and RtAudio, with the libraries they bring, are opened by the LV2 host and by
// `edit --audio` alone: a verb that needs neither starts without them (the loader's trace names
// every library it loads).
TEST(Cli, StartsWithoutTheLibrariesOfTheLv2HostAndTheSoundOutput) {
    // LD_DEBUG=libs makes the dynamic loader trace each library it loads, writing the trace to
    // stderr.
    const TRun run = RunCli({"--version"}, {"LD_DEBUG=libs"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // libsndfile is expected in the trace; finding it proves the trace is on, so the absence of
    // the other libraries below means something.
    ASSERT_NE(run.Err.find("libsndfile.so"), std::string::npos) << "no loader trace:\n" << run.Err;
    for (const char* library :
         {"liblilv", "libserd", "libsord", "librtaudio", "libjack", "libpulse", "libasound"})
        EXPECT_EQ(run.Err.find(library), std::string::npos) << library << " is loaded";
}

// Every verb finds the plug-in the same way: --plugin, else brindle.so beside the command, else
// $BRINDLE_PLUGIN.
TEST(Cli, EveryVerbFindsThePluginTheSameWay) {
    namespace fs = std::filesystem;
    // The command is copied into the temporary folder, so "beside the command" means this empty
    // bin folder and not the build folder.
    const std::string bin = TempPath("bin/"), command = bin + "brindle";
    fs::create_directories(bin);
    fs::copy_file(BRINDLE_CLI_PATH, command);
    const std::string out = TempPath("found.wav");
    const std::vector<std::vector<std::string>> verbs = {
        {"info"},
        {"params", "FxPower"},
        {"render", "--force", "--demo-seconds", "0.1", "--tail", "0", out}};
    const std::string missing = TempPath("nowhere/brindle.so");
    for (const auto& args : verbs) {
        SCOPED_TRACE(args[0]);
        // An empty BRINDLE_PLUGIN counts as not set, which gives the most specific failure: it
        // names the missing file beside the command and how to give a path.
        const TRun none = RunProgram(command, args, {"BRINDLE_PLUGIN="});
        EXPECT_EQ(none.ExitCode, 1);
        EXPECT_NE(none.Err.find("no plug-in found: " + bin +
                                "brindle.so does not exist and "
                                "BRINDLE_PLUGIN is not set; give --plugin PATH"),
                  std::string::npos)
            << none.Err;
        // The failure is one row of stderr and nothing more.
        EXPECT_EQ(Lines(none.Err).size(), 1u) << none.Err;

        // With nothing beside the command, the variable alone is enough.
        const TRun variable =
            RunProgram(command, args, {std::string("BRINDLE_PLUGIN=") + BRINDLE_SO_PATH});
        EXPECT_EQ(variable.ExitCode, 0) << variable.Err;

        // --plugin right after the verb wins even when the variable names a missing file.
        std::vector<std::string> named = args;
        named.insert(named.begin() + 1, {"--plugin", BRINDLE_SO_PATH});
        EXPECT_EQ(RunProgram(command, named, {"BRINDLE_PLUGIN=" + missing}).ExitCode, 0);
    }
    // The library beside the command comes before the variable.
    fs::create_symlink(BRINDLE_SO_PATH, bin + "brindle.so");
    for (const auto& args : verbs) {
        SCOPED_TRACE(args[0]);
        // The variable names a missing file, so success here shows the library beside the command
        // is tried before the variable.
        const TRun beside = RunProgram(command, args, {"BRINDLE_PLUGIN=" + missing});
        EXPECT_EQ(beside.ExitCode, 0) << beside.Err;
    }
}

// A folder with one file of each kind the completion offers by extension, and one it never
// offers.
std::string CompletionFolder() {
    // The files are empty because completion looks only at names. notes.txt matches no extension,
    // and sub is offered as a folder to go into.
    const std::string folder = TempPath("complete/");
    std::filesystem::create_directories(folder + "sub");
    for (const char* name :
         {"a.fxb", "b.fxp", "song.mid", "map.ccm", "x.wav", "y.flac", "pic.png", "notes.txt"})
        std::ofstream(folder + name) << "";
    return folder;
}

// What the completion offers after the words of the line, in both shells.
struct TCompletionCase {
    std::vector<std::string> Words; // the line up to the word being completed
    std::vector<std::string> Bash;  // what bash offers, in order
    std::vector<std::string> Zsh;   // what zsh is given to offer (it filters by prefix itself)
};

// The pages `snapshot --page` completes, in the order they are offered.
const std::vector<std::string> kPages = {"Reverb", "Chorus", "Distortion", "XFilter", "Delay",
                                         "Phaser", "EQ",     "FX",         "FXMod"};
const std::vector<std::string> kReverbModes = {"Big1",    "Big2",    "Medium1", "Medium2",
                                               "Medium3", "Medium4", "Small"};

// A case with an empty Zsh list is run in bash only. zsh is given the full list of choices after
// NAME=, because it filters by prefix itself, while bash gets only the words that match.
const TCompletionCase kCompletionCases[] = {
    {{"re"}, {"render"}, {}},
    {{"--v"}, {"--version"}, {}},
    {{"ve"}, {"version"}, {}},
    {{"render", "--ta"}, {"--tail"}, {}},
    {{"params", "--js"}, {"--json"}, {}},
    {{"params", "--pro"}, {"--program"}, {}},
    {{"snapshot", "--fx"}, {"--fxb", "--fxp"}, {}},
    {{"info", "--s"}, {}, {}},
    {{"help", "par"}, {"params"}, {}},
    {{"render", "--set", "Reverb T"}, {"Reverb Time"}, {}},
    {{"render", "--set-norm", "FxPow"}, {"FxPower"}, {}},
    {{"bank", "ex"}, {"export"}, {}},
    {{"bank", "export", "--pc"}, {"--pch"}, {}},
    {{"bank", "export", "--set", "Reverb T"}, {"Reverb Time"}, {}},
    // Choice names after NAME=, whether the word is whole or split at '='.
    {{"render", "--set", "Reverb Mode=Big"},
     {"Reverb Mode=Big1", "Reverb Mode=Big2"},
     kReverbModes},
    {{"render", "--set", "\"Reverb Mode=M"},
     {"Reverb Mode=Medium1", "Reverb Mode=Medium2", "Reverb Mode=Medium3", "Reverb Mode=Medium4"},
     kReverbModes},
    {{"render", "--set", "Reverb\\ Mode", "=", "S"}, {"Small"}, {}},
    {{"render", "--set", "FxPower", "=", ""}, {"Off", "On"}, {}},
    {{"params", "--set", "FxPower="}, {"FxPower=Off", "FxPower=On"}, {"Off", "On"}},
    {{"render", "--program", "Hall R"}, {"Hall Reverb"}, {}},
    {{"snapshot", "--page", ""}, kPages, kPages},
    {{"snapshot", "--controllers", "N"}, {"NRPN"}, {"Standard", "RPN", "NRPN", "All"}},
    {{"render", "--bits", ""}, {"16", "24", "32f"}, {"16", "24", "32f"}},
    {{"completion", ""}, {"bash", "zsh"}, {"bash", "zsh"}},
    {{"render", "--tail", ""}, {}, {}},
    // Files by extension (and folders, to go on into).
    {{"render", "--fxb", ""}, {"a.fxb", "sub"}, {"FILES *.(fxb)"}},
    {{"edit", "--fxp", ""}, {"b.fxp", "sub"}, {"FILES *.(fxp)"}},
    {{"render", "--midi", ""}, {"song.mid", "sub"}, {"FILES *.(mid|midi)"}},
    {{"render", "--map", ""}, {"map.ccm", "sub"}, {"FILES *.(ccm)"}},
    {{"render", ""}, {"x.wav", "y.flac", "sub"}, {"FILES *.(wav|aif|aiff|flac|ogg)"}},
    {{"snapshot", ""}, {"pic.png", "sub"}, {"FILES *.(png)"}},
    {{"bank", "list", ""}, {"a.fxb", "sub"}, {"FILES *.(fxb)"}},
};

// The completion script, loaded into bash, completes verbs, options, names and files.
TEST(Cli, BashCompletionCompletesVerbsOptionsNamesAndFiles) {
    // Each case sources the bash script in a fresh bash, with the completion folder as the working
    // directory so file names come back bare.
    const TRun script = RunCli({"completion", "bash"});
    ASSERT_EQ(script.ExitCode, 0) << script.Err;
    const std::string path = TempPath("brindle.bash"), folder = CompletionFolder();
    std::ofstream(path) << script.Out;
    for (const auto& c : kCompletionCases) {
        // The command path is word 0, so COMP_CWORD, which equals the number of words given,
        // points at the last word, the one being completed. Every word is quoted for bash -c.
        std::string words = Quote(BRINDLE_CLI_PATH);
        for (const std::string& word : c.Words)
            words += " " + Quote(word);
        const std::string program = "cd " + Quote(folder) + " && source " + Quote(path) +
                                    "; COMP_WORDS=(" + words +
                                    "); COMP_CWORD=" + std::to_string(c.Words.size()) +
                                    "; _brindle; printf '%s\\n' \"${COMPREPLY[@]}\"";
        const TRun run = RunProgram("bash", {"-c", program});
        SCOPED_TRACE(c.Words.back());
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::vector<std::string> got = Lines(run.Out), expected = c.Bash;
        // printf prints one empty row when COMPREPLY is empty, so empty rows are dropped before
        // the comparison.
        got.erase(std::remove(got.begin(), got.end(), ""), got.end());
        // compgen lists files in the order of the folder.
        if (c.Words.back().empty() && !expected.empty() && expected.back() == "sub") {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(got, expected) << run.Err;
    }
}

// The same script for zsh, run in zsh with its completion builtins standing in: compadd prints
// what it is given, _files the pattern it is asked for.
TEST(Cli, ZshCompletionOffersTheSameWords) {
    // -f keeps zsh from reading startup files, both here and in every run below.
    if (RunProgram("zsh", {"-fc", "true"}).ExitCode != 0)
        GTEST_SKIP() << "zsh is not installed (scripts/setup installs it)";
    const TRun script = RunCli({"completion", "zsh"});
    ASSERT_EQ(script.ExitCode, 0) << script.Err;
    const std::string path = TempPath("brindle.zsh");
    std::ofstream(path) << script.Out;
    // The stubs stand in for zsh's completion builtins. compadd skips its options, and also the
    // argument of -S, then prints each word it is given. compset always succeeds. _files prints
    // FILES and its second argument.
    const std::string stubs = "compadd() { while [[ $1 == -* && $1 != -- ]]; do "
                              "[[ $1 == -S ]] && shift; shift; done; [[ $1 == -- ]] && shift; "
                              "print -rl -- \"$@\" }; compset() { return 0 }; "
                              "_files() { print -r -- \"FILES $2\" }; ";
    for (const auto& c : kCompletionCases) {
        if (c.Zsh.empty())
            continue;
        std::string words = Quote(BRINDLE_CLI_PATH);
        for (const std::string& word : c.Words)
            words += " " + Quote(word);
        // zsh arrays count from 1 and words[1] is the command, so CURRENT is one more than the
        // number of words given.
        const std::string program = stubs + "source " + Quote(path) + "; words=(" + words +
                                    "); CURRENT=" + std::to_string(c.Words.size() + 1) +
                                    "; _brindle";
        const TRun run = RunProgram("zsh", {"-fc", program});
        SCOPED_TRACE(c.Words.back());
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(Lines(run.Out), c.Zsh) << run.Err;
    }
    // Verbs, and a prefix zsh would filter: every option of the verb.
    const TRun verbs =
        RunProgram("zsh", {"-fc", stubs + "source " + Quote(path) + "; words=(" +
                                      Quote(BRINDLE_CLI_PATH) + " ''); CURRENT=2; _brindle"});
    const std::vector<std::string> offered = Lines(verbs.Out);
    for (const char* verb : {"info", "params", "render", "bank", "snapshot", "edit", "completion",
                             "help", "version", "-V"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), verb), offered.end()) << verb;
}

// Each refusal: its exit status and its first line, exactly; what the user named that was
// almost right gets a suggestion, and every limit is said as it is enforced.
TEST(Cli, UsageErrorsSayWhatIsWrongAndWhatWouldBeRight) {
    // A table of refusals, each with the exit status expected and the exact first row of stderr.
    const std::string out = TempPath("usage.wav");
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Message; // the first line of stderr; empty: only that it starts "Usage"
    } cases[] = {
        {{}, 2, ""},
        {{"frobnicate"}, 2, "brindle: unknown verb 'frobnicate'"},
        {{"rendr", out}, 2, "brindle: unknown verb 'rendr'; did you mean 'render'?"},
        {{"help", "parms"}, 2, "brindle: unknown verb 'parms'; did you mean 'params'?"},
        {{"render"},
         2,
         "brindle: render: missing argument (usage: brindle render [OPTIONS] [IN] OUT)"},
        {{"completion"},
         2,
         "brindle: completion: missing argument (usage: brindle completion bash|zsh)"},
        {{"info", "a.so", "b.so"},
         2,
         "brindle: info: too many arguments (usage: brindle info [OPTIONS] [PLUGIN.so])"},
        {{"info", "--bogus", BRINDLE_SO_PATH}, 2, "brindle: info: unknown option '--bogus'"},
        {{"render", "--tial", "1", out},
         2,
         "brindle: render: unknown option '--tial'; did you mean '--tail'?"},
        {{"info", "--host-version"},
         2,
         "brindle: info: --host-version needs a whole number, 0 to 1000000000"},
        {{"render", "--tempo", "1000", out},
         2,
         "brindle: render: --tempo needs beats per minute, 1 to 999, not '1000'"},
        {{"render", "--demo-seconds", "601", out},
         2,
         "brindle: render: --demo-seconds needs seconds, 0.001 to 600, not '601'"},
        {{"render", "--block-size", "0", out},
         2,
         "brindle: render: --block-size needs a whole number of frames, 1 to 65536, not '0'"},
        {{"params", "--sample-rate", "999"},
         2,
         "brindle: params: --sample-rate needs a number of hertz, 1000 to 768000, not '999'"},
        {{"snapshot", "--theme", "5", "x.png"},
         2,
         "brindle: snapshot: --theme needs a theme number, 0 to 4, not '5'"},
        {{"snapshot", "--row", "16387", "--controllers", "All", "x.png"},
         2,
         "brindle: snapshot: --row needs a row number, 0 to 16386, not '16387'"},
        {{"render", "--bits", "8", out}, 2, "brindle: render: --bits needs 16, 24 or 32f, not '8'"},
        {{"render", "--channels", "0,1", out},
         2,
         "brindle: render: --channels needs two channel numbers from 1, as 3,4, not '0,1'"},
        {{"render", "--bits", "24", TempPath("usage.ogg")},
         2,
         "brindle: render: --bits 24: " + TempPath("usage.ogg") +
             " is Ogg Vorbis, which has no sample format to choose; use .wav, .aiff or .flac"},
        {{"render", "--bits", "32f", TempPath("usage.flac")},
         2,
         "brindle: render: --bits 32f: " + TempPath("usage.flac") +
             " is FLAC, which holds integer samples only; use --bits 16 or 24, or a .wav or "
             ".aiff output"},
        {{"render", TempPath("usage.mp3")},
         2,
         "brindle: render: " + TempPath("usage.mp3") +
             ": render cannot write this format; name the output .wav, .aiff, .flac or .ogg"},
        {{"render", "--save-fxp", TempPath("usage.fxb"), out},
         2,
         "brindle: render: --save-fxp " + TempPath("usage.fxb") + ": a preset file is named .fxp"},
        {{"snapshot", TempPath("usage.jpg")},
         2,
         "brindle: snapshot: " + TempPath("usage.jpg") +
             ": snapshot writes PNG pictures only; name the file .png"},
        {{"bank", "export", TempPath("usage.fxp")},
         1,
         "brindle: bank: " + TempPath("usage.fxp") +
             ": bank export writes a bank file, named .fxb"},
        {{"render", "--program", "hall revreb", out},
         1,
         "brindle: render: no program is named 'hall revreb'; did you mean 'Hall Reverb'?"},
        {{"params", "--program", "Nothing Like It"},
         1,
         "brindle: params: no program is named 'Nothing Like It'; 'brindle bank list' lists them"},
        {{"completion", "fish"},
         1,
         "brindle: completion: no completion for shell 'fish' (known: bash, zsh)"},
    };
    // Each case is run on its own, and the trace shows the verb and the message expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "(none)" : c.Args[0] + " " + c.Message);
        const TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.Exit) << run.Err;
        const std::vector<std::string> lines = Lines(run.Err);
        ASSERT_FALSE(lines.empty());
        // With no message given, only the start of the first row is checked: it must begin with
        // Usage.
        if (c.Message.empty())
            EXPECT_EQ(lines[0].rfind("Usage", 0), 0u) << run.Err;
        else
            EXPECT_EQ(lines[0], c.Message);
        // A refusal prints nothing to stdout, and the loop below checks that it creates none of
        // the files named in the table.
        EXPECT_EQ(run.Out, "");
        // Nothing is written under a name the user did not ask for.
        for (const char* file : {"usage.wav", "usage.ogg", "usage.flac", "usage.mp3", "usage.fxb",
                                 "usage.jpg", "usage.fxp", "x.png"})
            EXPECT_FALSE(std::filesystem::exists(TempPath(file))) << file;
    }
}

// One bad plug-in path: Extra is appended after the path, and Reason must appear in stderr.
struct TBadInput {
    const char* Name;
    std::string Path;
    std::vector<std::string> Extra;
    const char* Reason;
};

TEST(Cli, BadInputGivesOneClearLineAndFailure) {
    // A text file named .so, so the extension alone cannot tell the loader it is not a library.
    const std::string text = TempPath("notes.so");
    std::ofstream(text) << "this is a text file, not a library\n";
    // An empty path would make the system-library case test nothing, so the test stops here
    // instead.
    const std::string system = SystemLibraryPath();
    ASSERT_FALSE(system.empty());

    // The failures run in the order loading checks them: the file exists, is a regular file, loads
    // as a library, has the VST 2.x entry, and the entry returns an effect. Host version 0 is
    // refused by the plug-in itself.
    const TBadInput cases[] = {
        {"missing file", TempPath("missing.so"), {}, "No such file or directory"},
        {"folder", TTempFolder::Path(), {}, "not a regular file"},
        {"text file", text, {}, "not a loadable library"},
        {"system library", system, {}, "not a VST 2.x plug-in"},
        {"refused host", BRINDLE_SO_PATH, {"--host-version", "0"}, "returned no effect"},
    };
    for (const auto& c : cases) {
        // info and params must report the same failure in the same way.
        for (const char* verb : {"info", "params"}) {
            std::vector<std::string> args{verb, "--plugin", c.Path};
            args.insert(args.end(), c.Extra.begin(), c.Extra.end());
            const TRun run = RunCli(args);
            EXPECT_EQ(run.ExitCode, 1) << c.Name << " " << verb << "\n" << run.Err;
            EXPECT_EQ(run.Out, "") << c.Name;
            EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << c.Name << ": " << run.Err;
            // Each message names the path the user gave, on one row, with exit 1 and nothing on
            // stdout.
            EXPECT_NE(run.Err.find(c.Path), std::string::npos) << c.Name << ": " << run.Err;
            EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        }
    }
}

} // namespace
