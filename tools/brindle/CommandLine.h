#pragma once
// The command line of one verb: options are rows of tables (a verb lists the rows it accepts),
// parsed by one piece of code into the options given and the positional arguments.
//
// A new option is one TOption row and one entry in the option list of each verb that takes it;
// the verb reads the value back with Has, Text, Number or All.

#include "tools/brindle/PluginHost.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::cli {

struct TOption {
    const char* Name = nullptr;  // "--tail"
    const char* Value = nullptr; // what follows it in the help ("SECONDS"); nullptr for a flag
    const char* Help = nullptr;  // one or more lines ('\n' separated) for the help text
    // A numeric option: the value must be a number in Min..Max (whole when Whole); Needs says
    // what the option needs in the error message ("seconds"; the limits are added to it). Text
    // options leave
    // Numeric false; Check, when set, validates their value and Needs explains a refusal.
    bool Numeric = false;
    double Min = 0.0;
    double Max = 0.0;
    bool Whole = false;
    const char* Needs = nullptr;
    bool (*Check)(std::string_view Value) = nullptr;
    const char* Alias = nullptr; // an older spelling still accepted, not listed
    // For shell completion: the extensions of the files the option takes ("mid midi"), or the
    // values it takes ("16 24 32f"), blank-separated.
    const char* Files = nullptr;
    const char* Words = nullptr;
};

using TOptionList = std::span<const TOption* const>;

// The options every verb that loads a plug-in takes, and the session options of the verbs that
// start one at a rate and block size of the user's choice.
extern const TOption kPluginOption;
extern const TOption kHostVersionOption;
extern const TOption kSampleRateOption;
extern const TOption kBlockSizeOption;
// The editor's zoom of the verbs that paint or show it: 100, 150 or 200 (percent).
extern const TOption kZoomOption;
// The editor's theme of the same verbs: 0 to 4; without it the plug-in's own choice.
extern const TOption kThemeOption;

class TCommandLine {
public:
    std::vector<std::string> Arguments; // positional arguments after the verb

    bool Has(const TOption& Option) const;
    // The value given last, or nothing when the option was not given.
    std::optional<std::string> Text(const TOption& Option) const;
    std::optional<double> Number(const TOption& Option) const;
    // Every value given, in order.
    std::vector<std::string> All(const TOption& Option) const;
    // Every value of the options among Options, in the order given.
    std::vector<std::pair<const TOption*, std::string>> All(TOptionList Options) const;
    // The option given last among Options, or nullptr.
    const TOption* Last(TOptionList Options) const;

    // Host options from --sample-rate, --block-size and --host-version where given.
    THostOptions Host() const;
    // The plug-in library: --plugin, else brindle.so beside this command, else the
    // BRINDLE_PLUGIN environment variable; throws THostError when none is found. Named, when
    // not empty, is a positional argument naming the plug-in, taken as --plugin would be.
    std::string PluginPath(const std::string& Named = {}) const;

    void Add(const TOption& Option, std::string Value);

private:
    std::vector<std::pair<const TOption*, std::string>> Given;
};

// Asks the plug-in to show its editor at the --zoom given; answers that zoom, or 0 when none was
// given. Throws THostError when the plug-in takes no zoom.
int ApplyZoomOption(const TCommandLine& Line, TVstHost& Host);

// Parses Args against Options into Line; answers an error message, or nothing when the line is
// well formed. "-h"/"--help" are not options here: the caller handles them.
std::optional<std::string> ParseCommandLine(std::span<char* const> Args, TOptionList Options,
                                            TCommandLine& Line);

// What Option needs, as a refusal says it: Needs, and for a number its limits ("seconds, 0 to
// 3600").
std::string Needs(const TOption& Option);

// The help lines of Options, one block per option.
std::string OptionsHelp(TOptionList Options);

// Whether Path ends in Extension (".png"), in any letter case.
bool HasExtension(const std::string& Path, std::string_view Extension);

// A whole text read as a finite number ("12", "-0.5", "1e3").
bool ParseNumber(std::string_view Text, double& Value);

// Where the plug-in is looked for when --plugin is not given, in order.
std::string PluginBesideCommand();
inline constexpr const char* kPluginVariable = "BRINDLE_PLUGIN";

} // namespace brindle::cli
