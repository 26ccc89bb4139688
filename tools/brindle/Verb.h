#pragma once
// A verb of the `brindle` command: its name, help texts, the options it takes and the function
// that runs it. Every verb lives in a file pair of its own and has one row in the verb table
// (Verbs.cpp); main finds the verb, parses its line and runs it.

#include "tools/brindle/CommandLine.h"

#include <span>

namespace brindle::cli {

// Exit statuses of every verb.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // the reason is printed as one line on stderr
inline constexpr int kExitUsage = 2;

struct TVerb {
    const char* Name;
    const char* Usage;   // e.g. "info [OPTIONS] [PLUGIN.so]"
    const char* Summary; // one line for the verb list
    const char* Details; // paragraph shown by `brindle help VERB`
    TOptionList Options; // the options the verb takes (besides -h/--help)
    int MinArguments;
    int MaxArguments;
    // Runs the verb on its parsed line; answers the exit status. Failures may be thrown as
    // exceptions: main prints their what() as one line and answers kExitFailure.
    int (*Run)(const TCommandLine& Line);
};

// Every verb, in the order `brindle --help` lists them.
std::span<const TVerb* const> Verbs();
const TVerb* FindVerb(std::string_view Name);

// Prints "brindle: VERB: message" to stderr; for warnings Message starts with "warning: ".
void Report(const TVerb& Verb, const std::string& Message);

} // namespace brindle::cli
