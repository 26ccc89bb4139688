/*
 * Holds the option rows shared by the verbs and the parser that turns a verb's words into a
 * TCommandLine. ParseCommandLine matches each word against the verb's TOption rows by name or
 * alias, checks values with Acceptable, and records each given option in Given as a pointer to its
 * row plus its text. The query methods then scan Given, so an option is known by its row's
 * address, and where one value is wanted the last one given wins. Host and PluginPath turn the
 * parsed line into host settings and the plug-in to load, and OptionsHelp prints the same rows as
 * aligned help text.
 */
#include "tools/brindle/CommandLine.h"

#include "tools/brindle/ParamCatalog.h"
#include "tools/brindle/Suggestions.h"
#include "tools/brindle/VstHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace brindle::cli {

// Files lists the extensions shell completion offers for this option's value.
const TOption kPluginOption = {.Name = "--plugin",
                               .Value = "PATH",
                               .Help = "plug-in library, .clap file, .lv2 bundle or LV2 URI\n"
                                       "(default: brindle.so beside this command, else\n"
                                       "$BRINDLE_PLUGIN)",
                               .Files = "so clap"};
// Min is left at its default of 0, so 0 passes Acceptable; Whole refuses values such as 2400.5.
const TOption kHostVersionOption = {
    .Name = "--host-version",
    .Value = "N",
    .Help = "answer to the plug-in's host version query (default 2400;\n"
            "0 plays a host that a VST 2.x plug-in must refuse)",
    .Numeric = true,
    .Max = 1e9,
    .Whole = true,
    .Needs = "a whole number"};
// Not Whole, so a rate such as 44100.5 is accepted; Host later narrows it to float.
const TOption kSampleRateOption = {.Name = "--sample-rate",
                                   .Value = "HZ",
                                   .Help = "sample rate given to the plug-in (default 44100)",
                                   .Numeric = true,
                                   .Min = 1000,
                                   .Max = 768000,
                                   .Needs = "a number of hertz"};
// The older spelling --block is matched by FindOption, but the value is stored under this row, so
// Text(kBlockSizeOption) sees it either way.
const TOption kBlockSizeOption = {.Name = "--block-size",
                                  .Value = "N",
                                  .Help = "host block size in frames (default 512)",
                                  .Numeric = true,
                                  .Min = 1,
                                  .Max = 65536,
                                  .Whole = true,
                                  .Needs = "a whole number of frames",
                                  .Alias = "--block"};

// Words gives shell completion the five values; Acceptable enforces the same range through Min,
// Max and Whole.
const TOption kThemeOption = {
    .Name = "--theme",
    .Value = "N",
    .Help = "editor theme 0 to 4: 0 Legacy, 1 Gray (the plug-in's default), 2 Gray 2, 3 Teal,\n"
            "4 Blue",
    .Numeric = true,
    .Min = 0.0,
    .Max = 4.0,
    .Whole = true,
    .Needs = "a theme number",
    .Words = "0 1 2 3 4"};
// A text option, not a numeric one: Check accepts only these three exact strings, so "100.0" or "
// 150" is refused. The captureless lambda converts to the plain function pointer that
// TOption::Check holds.
const TOption kZoomOption = {
    .Name = "--zoom",
    .Value = "PERCENT",
    .Help = "editor zoom: 100, 150 or 200 (default: the zoom setting\nof the settings file, "
            "else 100)",
    .Needs = "100, 150 or 200",
    .Check =
        [](std::string_view Value) { return Value == "100" || Value == "150" || Value == "200"; },
    .Words = "100 150 200"};

// std::stoi cannot fail here because a value parsed by ParseCommandLine already passed Check and
// is one of three digit strings. The plug-in must answer 1 to the vendor-specific request, and any
// other answer throws.
int ApplyZoomOption(const TCommandLine& Line, TVstHost& Host) {
    const std::optional<std::string> text = Line.Text(kZoomOption);
    if (!text)
        return 0;
    const int zoom = std::stoi(*text);
    if (Host.Dispatch(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, zoom) != 1)
        throw THostError(Host.Path() + " cannot zoom its editor");
    return zoom;
}

// extension() keeps the leading dot, so Extension must include it: "Shot.PNG" matches ".png", but
// "png" never matches. A path with no extension gives an empty string.
bool HasExtension(const std::string& Path, std::string_view Extension) {
    return LowerCase(std::filesystem::path(Path).extension().string()) == LowerCase(Extension);
}

// The copy gives strtod a NUL-terminated string, which a string_view need not be. end != start
// refuses an empty text, *end == '\0' refuses trailing text such as "12abc", and isfinite refuses
// "inf", "nan" and overflow such as "1e999", which strtod turns into infinity.
bool ParseNumber(std::string_view text, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0' && std::isfinite(value);
}

// Flags are stored with an empty value, so presence is tested by the row's address and not by the
// text.
bool TCommandLine::Has(const TOption& Option) const {
    for (const auto& [option, value] : Given)
        if (option == &Option)
            return true;
    return false;
}

// Scans the whole list so the last occurrence wins, e.g. "--zoom 100 --zoom 200" gives "200".
std::optional<std::string> TCommandLine::Text(const TOption& Option) const {
    std::optional<std::string> last;
    for (const auto& [option, value] : Given)
        if (option == &Option)
            last = value;
    return last;
}

// Gives nothing both when the option is absent and when its text is not a finite number. Values
// from ParseCommandLine for numeric rows were already checked, so the second case only arises for
// text rows or values stored through Add.
std::optional<double> TCommandLine::Number(const TOption& Option) const {
    const std::optional<std::string> text = Text(Option);
    double value = 0.0;
    if (!text || !ParseNumber(*text, value))
        return std::nullopt;
    return value;
}

std::vector<std::string> TCommandLine::All(const TOption& Option) const {
    std::vector<std::string> values;
    for (const auto& [option, value] : Given)
        if (option == &Option)
            values.push_back(value);
    return values;
}

// Keeps the command-line order across all the listed options, not grouped option by option.
std::vector<std::pair<const TOption*, std::string>> TCommandLine::All(TOptionList Options) const {
    std::vector<std::pair<const TOption*, std::string>> values;
    for (const auto& given : Given)
        if (std::find(Options.begin(), Options.end(), given.first) != Options.end())
            values.push_back(given);
    return values;
}

// Walks Given from the end, so among several listed options the one typed latest is returned.
const TOption* TCommandLine::Last(TOptionList Options) const {
    for (auto given = Given.rbegin(); given != Given.rend(); ++given)
        for (const TOption* option : Options)
            if (given->first == option)
                return option;
    return nullptr;
}

// Each field not given keeps its THostOptions default. The casts are exact because Acceptable
// already bounded the values and required whole numbers for block size and host version.
THostOptions TCommandLine::Host() const {
    THostOptions host;
    if (const auto rate = Number(kSampleRateOption))
        host.SampleRate = float(*rate);
    if (const auto block = Number(kBlockSizeOption))
        host.BlockSize = std::int32_t(*block);
    if (const auto version = Number(kHostVersionOption))
        host.HostVersion = std::intptr_t(*version);
    return host;
}

// Reads the running executable's path through the /proc/self/exe link. If that link cannot be
// read, it falls back to a bare "brindle.so", which is resolved against the current directory.
std::string PluginBesideCommand() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("brindle.so") : (self.parent_path() / "brindle.so").string();
}

// The order of lookup: a positional name, then --plugin (the last one given), then the file beside
// the command, then the environment variable.
std::string TCommandLine::PluginPath(const std::string& Named) const {
    if (!Named.empty())
        return Named;
    if (const auto path = Text(kPluginOption))
        return *path;
    const std::string beside = PluginBesideCommand();
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be checked counts as absent
    // and the search goes on.
    if (std::filesystem::exists(beside, error))
        return beside;
    const char* variable = std::getenv(kPluginVariable);
    // An empty variable counts as unset.
    if (variable && *variable)
        return variable;
    throw THostError("no plug-in found: " + beside + " does not exist and " + kPluginVariable +
                     " is not set; give --plugin PATH");
}

// Only the row's address is kept, so the row must outlive the line (the rows are globals). A
// copied TOption would never match in Has, Text or All.
void TCommandLine::Add(const TOption& Option, std::string Value) {
    Given.emplace_back(&Option, std::move(Value));
}

namespace {

// Compares the word with the name and alias of each row, so "--block" finds the block-size row.
const TOption* FindOption(TOptionList options, std::string_view name) {
    for (const TOption* option : options)
        if (name == option->Name || (option->Alias && name == option->Alias))
            return option;
    return nullptr;
}

// For a numeric row the numeric test alone decides and Check is not consulted. Example:
// --block-size 512.5 parses and is in 1..65536, but floor(512.5) != 512.5, so it is refused. A
// text row without Check accepts any value.
bool Acceptable(const TOption& option, const std::string& value) {
    if (option.Numeric) {
        double number = 0.0;
        return ParseNumber(value, number) && number >= option.Min && number <= option.Max &&
               (!option.Whole || number == std::floor(number));
    }
    return !option.Check || option.Check(value);
}

} // namespace

std::string Needs(const TOption& Option) {
    // Falls back to the help placeholder (e.g. "PATH") when the row has no Needs text, and to
    // nothing when it has neither.
    std::string needs = Option.Needs ? Option.Needs : Option.Value ? Option.Value : "";
    // The limits said are those Acceptable enforces.
    if (Option.Numeric)
        needs += ", " + FormatReal(Option.Min) + " to " + FormatReal(Option.Max);
    return needs;
}

// Stops at the first error and returns it, so Line may hold the options parsed before the bad
// word.
std::optional<std::string> ParseCommandLine(std::span<char* const> Args, TOptionList Options,
                                            TCommandLine& Line) {
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string_view arg = Args[i];
        // After "--" every remaining word is positional, even one starting with '-'.
        if (arg == "--") {
            for (++i; i < Args.size(); ++i)
                Line.Arguments.emplace_back(Args[i]);
            break;
        }
        // A lone "-" and any word not starting with '-' are positional arguments.
        if (arg.size() < 2 || arg[0] != '-') {
            Line.Arguments.emplace_back(arg);
            continue;
        }
        const TOption* option = FindOption(Options, arg);
        if (!option) {
            std::vector<std::string> names;
            for (const TOption* known : Options)
                names.emplace_back(known->Name);
            // Appends whatever suggestion DidYouMean builds from the names closest to the unknown
            // word.
            return "unknown option '" + std::string(arg) + "'" +
                   DidYouMean(ClosestNames(arg, names));
        }
        std::string value;
        if (option->Value) {
            // A value option always takes the next word, even one that begins with '-', and then
            // validates it. Example: "--block-size x" gives "--block-size needs a whole number of
            // frames, 1 to 65536, not 'x'", with the limits written by FormatReal.
            const bool present = i + 1 < Args.size();
            if (present)
                value = Args[++i];
            // When the option is the last word there is no value to quote, so the message ends
            // after what the option needs.
            if (!present || !Acceptable(*option, value))
                return std::string(arg) + " needs " + Needs(*option) +
                       (present ? ", not '" + value + "'" : "");
        }
        // Flags are added with an empty value.
        Line.Add(*option, std::move(value));
    }
    return std::nullopt;
}

// Help text starts at column 22. A head shorter than that is padded to it, e.g. "  --plugin PATH"
// (15 characters) gets 7 spaces. A longer head goes on its own line, and the help starts at column
// 22 on the next one.
std::string OptionsHelp(TOptionList Options) {
    std::string text;
    for (const TOption* option : Options) {
        std::string head = std::string("  ") + option->Name;
        if (option->Value)
            head += std::string(" ") + option->Value;
        std::string_view help = option->Help;
        bool first = true;
        // The first pass always runs, so an option with empty Help still prints its head line.
        while (!help.empty() || first) {
            const std::size_t end = std::min(help.find('\n'), help.size());
            const std::string_view line = help.substr(0, end);
            if (first && head.size() < 22)
                text += head + std::string(22 - head.size(), ' ');
            else if (first)
                text += head + "\n" + std::string(22, ' ');
            else
                text += std::string(22, ' ');
            text += std::string(line) + "\n";
            // min() handles a last line with no '\n'. A Help ending in '\n' leaves nothing behind,
            // so no blank line is added.
            help.remove_prefix(std::min(end + 1, help.size()));
            first = false;
        }
    }
    return text;
}

} // namespace brindle::cli
