// Build-time generator of the factory bank: reads the readable program list
// (resources/factory/factory_bank.txt) and writes the chunk-variant .fxb that the plug-in
// carries as "FACTORYBANKFXB". It fills a real plug-in instance and saves it with the plug-in's
// own bank writer, so the factory bank is exactly what the plug-in itself would save.
//
// Usage: brindle_factorybank SOURCE.txt OUT.fxb SCRATCH_HOME
// Any unknown name, bad number, out-of-range value or malformed line stops the build with one
// line: "SOURCE:LINE: reason".

#include "engine/Brindle.h"
#include "framework/ByteStream.h"
#include "framework/FileIO.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace brindle;

// An error in the source text, with its message already built; main prints it like any other
// exception.
class TSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the source line by line into the plug-in's programs and sub-preset groups. Each "[" line
// closes the previous block and opens a new one, and each other line sets a value inside the
// current block. Program is 0 or more inside a program block and Group is non-null inside a
// sub-preset block; OpenBlock resets both first, so at most one of them is set.
struct TBankBuilder {
    TBankBuilder(TBrindle& plugin, std::string source)
        : Plugin(plugin), Source(std::move(source)) {}

    TBrindle& Plugin;
    std::string Source;
    // The number of the line being read, counted from 1; Fail puts it in the message.
    int Line = 0;
    // What the current block sets: a program, or a sub-preset of a group.
    int Program = -1;
    const TSubPresetGroup* Group = nullptr;
    // The values of the open sub-preset, in the group's member order; they are stored when the
    // block ends.
    TSubPresetRecord SubPreset;
    std::map<int, int> ProgramLines; // program number -> line that opened it

    // Errors found while reading a line carry that line's number.
    [[noreturn]] void Fail(const std::string& reason) const {
        throw TSourceError(Source + ":" + std::to_string(Line) + ": " + reason);
    }

    // Matches the parameter name exactly and case-sensitively; an unknown name stops the build.
    int FindParam(std::string_view name) const {
        for (int i = 0; i < Plugin.NumParams; ++i)
            if (const TParamInfo* info = Plugin.GetParamInfo(i); info && info->Name.View() == name)
                return i;
        Fail("unknown parameter '" + std::string(name) + "'");
    }

    // A sub-preset is stored only when its block ends, at the next header or at the end of input,
    // so all of its lines are read first.
    void FinishSubPreset() {
        if (Group)
            Plugin.SubPresets.PutSubPreset(Group->GroupID, SubPreset);
        Group = nullptr;
    }

    void OpenBlock(std::string_view header) {
        FinishSubPreset();
        Program = -1;
        const std::size_t close = header.find(']');
        if (close == std::string_view::npos)
            Fail("a block header needs ']'");
        // substr(1, close - 1) drops the leading "["; Read calls this function only for lines that
        // start with "[".
        const std::string_view inside = TrimBlanks(header.substr(1, close - 1));
        const std::string name(TrimBlanks(header.substr(close + 1)));
        if (name.empty())
            Fail("a block needs a name after ']'");
        if (inside.starts_with("program ")) {
            const std::string number(TrimBlanks(inside.substr(8)));
            char* end = nullptr;
            const long n = std::strtol(number.c_str(), &end, 10);
            // Rejects empty text, characters after the digits (as in "12x") and numbers outside
            // the plug-in's program range.
            if (number.empty() || *end != '\0' || !Plugin.IsProgramIndex(n))
                Fail("program number '" + number + "' is not 0.." +
                     std::to_string(Plugin.ProgramCount() - 1));
            // A second block for the same program fails, naming the line of the first one.
            if (ProgramLines.count(int(n)))
                Fail("program " + number + " is already defined on line " +
                     std::to_string(ProgramLines[int(n)]));
            ProgramLines[int(n)] = Line;
            Program = int(n);
            Plugin.SetProgramName(Program, name);
            return;
        }
        if (inside.starts_with("subpreset ")) {
            const std::string_view groupName = TrimBlanks(inside.substr(10));
            // Group names are compared exactly, and the loop does not break, so the last group
            // with a matching name wins.
            for (const TSubPresetGroup& group : Plugin.SubPresets.Groups())
                if (group.GroupName == groupName)
                    Group = &group;
            if (!Group)
                Fail("unknown sub-preset group '" + std::string(groupName) + "'");
            // A sub-preset starts from each member's default, so its lines need to name only the
            // values that differ.
            SubPreset = TSubPresetRecord{Group->GroupID, name, {}};
            for (std::int16_t member : Group->Members)
                SubPreset.Values.push_back(Plugin.GetParamInfo(member)->Default);
            return;
        }
        Fail("a block is [program N] or [subpreset GROUP]");
    }

    void SetValue(std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Fail("expected 'Parameter Name = value'");
        const std::string_view name = TrimBlanks(line.substr(0, eq));
        const std::string text(TrimBlanks(line.substr(eq + 1)));
        const int index = FindParam(name);
        const TParamInfo& info = *Plugin.GetParamInfo(index);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must parse to a finite number, so "inf", "nan" and "0.5dB" are rejected.
        if (text.empty() || *end != '\0' || !std::isfinite(value))
            Fail("'" + text + "' is not a number (" + std::string(name) + ")");
        if (value < info.Min || value > info.Max) {
            char range[64];
            std::snprintf(range, sizeof range, "%g..%g", double(info.Min), double(info.Max));
            Fail(std::string(name) + " = " + text + " is out of range " + range);
        }
        // Maps the value linearly onto 0..1; with Min -60 and Max 0, a value of -15 stores 0.75.
        const float normalized = float((value - info.Min) / (double(info.Max) - info.Min));
        if (Program >= 0) {
            // Instance-wide parameters have no per-program slot, so they are refused inside a
            // program block.
            if (info.NotInProgram)
                Fail(std::string(name) + " belongs to the instance, not to a program");
            Plugin.StoreLoadedValue(Program, index, normalized);
            return;
        }
        if (Group) {
            // Only members of the open group are accepted, and the value lands at the member's
            // position in the group.
            for (std::size_t i = 0; i < Group->Members.size(); ++i)
                if (Group->Members[i] == index) {
                    SubPreset.Values[i] = normalized;
                    return;
                }
            Fail(std::string(name) + " is not a parameter of the " + Group->GroupName + " group");
        }
        Fail("a parameter line before the first block");
    }

    void Read(std::istream& in) {
        std::string text;
        while (std::getline(in, text)) {
            ++Line;
            const std::string_view line = TrimBlanks(text);
            // Blank lines and lines that start with "#" after trimming are skipped, but they still
            // count toward Line.
            if (line.empty() || line.front() == '#')
                continue;
            if (line.front() == '[')
                OpenBlock(line);
            else
                SetValue(line);
        }
        // Stores the last sub-preset, which no following header has closed.
        FinishSubPreset();
        // Program 0 must be defined; the other programs may be left out.
        if (!ProgramLines.count(0))
            throw TSourceError(Source + ": program 0 is missing");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: brindle_factorybank SOURCE.txt OUT.fxb SCRATCH_HOME\n");
        return 2;
    }
    // The instance reads its settings below a scratch folder, never the user's.
    setenv("BRINDLE_HOME", argv[3], 1);
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw TSourceError(std::string(argv[1]) + ": cannot open");
        auto plugin = std::make_unique<TBrindle>();
        // The instance gets a null host callback, because no DAW is attached.
        plugin->setAudioMaster(nullptr);
        TBankBuilder builder(*plugin, argv[1]);
        builder.Read(in);
        // Set after reading, so the bank is written with a fixed name whatever the source
        // contains.
        plugin->BankName = "Factory Bank";
        WriteFileAtomically(argv[2], plugin->PresetFiles().BankFileBytes());
    } catch (const std::exception& error) {
        // Every failure exits with 1, while wrong usage exits with 2.
        std::fprintf(stderr, "factory bank: %s\n", error.what());
        return 1;
    }
    return 0;
}
