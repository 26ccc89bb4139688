#pragma once
// The verbs of the `brindle` command: each has a name, its help texts and a function that runs
// it on the parsed command line.

#include "tools/brindle/PluginHost.h"

#include <string>
#include <vector>

namespace brindle::cli {

// A command line after the verb: the plug-in path and the host options.
struct TCommandLine {
    std::vector<std::string> Arguments; // positional arguments after the verb
    THostOptions Host;
};

struct TVerb {
    const char* Name;
    const char* Usage;   // e.g. "info PLUGIN.so"
    const char* Summary; // one line for the verb list
    const char* Details; // paragraph shown by `brindle help VERB`
    int MinArguments;
    int MaxArguments;
    int (*Run)(const TCommandLine& Line);
};

// Loads the plug-in and prints the record's fields, the identity texts and the capability
// answers.
int RunInfo(const TCommandLine& Line);
// Loads the plug-in and prints every parameter: index, name, display text, normalised value.
int RunParams(const TCommandLine& Line);

} // namespace brindle::cli
