// The `brindle` command: a command-line VST 2.x host for Brindle (or any VST 2.x plug-in
// library). Each verb is a row of the verb table (Verbs.cpp).

#include "tools/brindle/BaseFolderCheck.h"
#include "tools/brindle/Suggestions.h"
#include "tools/brindle/Verb.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brindle::cli;

#ifndef BRINDLE_VERSION
// Used when the build supplies no version string.
#define BRINDLE_VERSION "unknown"
#endif

// The options shared by the verbs that load a plug-in, which the overview help lists.
const TOption* const kLoadingOptions[] = {&kPluginOption, &kSampleRateOption, &kBlockSizeOption,
                                          &kHostVersionOption};

// Writes to the given stream: stdout when help was asked for, stderr when no verb was given.
void PrintOverview(std::FILE* out) {
    std::fprintf(out, "Usage: brindle VERB [OPTIONS] ARGUMENTS...\n"
                      "       brindle help [VERB]\n"
                      "       brindle version (or --version, -V)\n\n"
                      "A command-line VST 2.x host: loads a plug-in library (such as brindle.so) "
                      "exactly as a DAW does.\n\nVerbs:\n");
    for (const TVerb* verb : Verbs())
        std::fprintf(out, "  %-10s %s\n", verb->Name, verb->Summary);
    std::fprintf(out, "  %-10s %s\n", "help", "explain a verb and its options");
    std::fprintf(out, "  %-10s %s\n\n", "version", "print the command's version");
    std::fprintf(out,
                 "Options of the verbs that load a plug-in (each verb lists those it takes):\n"
                 "%s"
                 "  -h, --help          show the help of the verb\n\n"
                 "The plug-in is the file --plugin names, else brindle.so beside this command, "
                 "else the\nfile $BRINDLE_PLUGIN names.\n"
                 "Exit status: 0 success, 1 failure (the reason is printed), 2 usage error.\n",
                 OptionsHelp(kLoadingOptions).c_str());
}

// Prints Text as lines of at most Width columns, breaking at blanks.
void PrintWrapped(std::string_view text, std::size_t width) {
    // Splits at single blanks, so a run of blanks yields empty words that still take a separating
    // blank, and a word longer than Width is printed whole. At width 10, "alpha beta gamma" prints
    // "alpha beta" and then "gamma".
    std::size_t column = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        if (column > 0 && column + 1 + word.size() > width) {
            std::printf("\n");
            column = 0;
        } else if (column > 0) {
            std::printf(" ");
            ++column;
        }
        std::printf("%.*s", int(word.size()), word.data());
        column += word.size();
        // end + 1 skips the blank, and min keeps the last word from stepping past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::printf("\n");
}

void PrintVerbHelp(const TVerb& verb) {
    std::printf("Usage: brindle %s\n\n", verb.Usage);
    PrintWrapped(verb.Details, 78);
    std::printf("\nOptions:\n%s  -h, --help          show this help\n",
                OptionsHelp(verb.Options).c_str());
}

// Points the user at `brindle help VERB` when a verb is known and at `brindle --help` otherwise;
// always answers kExitUsage.
int UsageError(const std::string& message, const char* verb = nullptr) {
    std::fprintf(stderr, "brindle: %s\nTry 'brindle %s%s'.\n", message.c_str(),
                 verb ? "help " : "--help", verb ? verb : "");
    return kExitUsage;
}

// The verbs and the command's own words, for suggestions.
std::vector<std::string> KnownVerbs() {
    std::vector<std::string> names;
    for (const TVerb* verb : Verbs())
        names.emplace_back(verb->Name);
    names.insert(names.end(), {"help", "version"});
    return names;
}

int UnknownVerb(std::string_view name) {
    const std::vector<std::string> known = KnownVerbs();
    return UsageError("unknown verb '" + std::string(name) + "'" +
                      DidYouMean(ClosestNames(name, known)));
}

// argc and argv hold only the words after "help". The command's own words, help and version, are
// checked first because they have no row in the verb table.
int Help(int argc, char** argv) {
    if (argc == 0) {
        PrintOverview(stdout);
        return kExitSuccess;
    }
    if (std::string_view(argv[0]) == "help") {
        std::printf("Usage: brindle help [VERB]\n\nShows the list of verbs, or the usage, "
                    "description and options of VERB.\n");
        return kExitSuccess;
    }
    if (std::string_view(argv[0]) == "version") {
        std::printf("Usage: brindle version\n\nPrints the command's name and version (also "
                    "--version and -V).\n");
        return kExitSuccess;
    }
    const TVerb* verb = FindVerb(argv[0]);
    if (!verb)
        return UnknownVerb(argv[0]);
    PrintVerbHelp(*verb);
    return kExitSuccess;
}

int RunVerb(const TVerb& verb, int argc, char** argv) {
    // -h or --help anywhere before "--" takes precedence over parsing, so the help shows even when
    // the rest of the line is invalid.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            PrintVerbHelp(verb);
            return kExitSuccess;
        }
    }
    TCommandLine line;
    if (const auto error = ParseCommandLine({argv, std::size_t(argc)}, verb.Options, line))
        return UsageError(std::string(verb.Name) + ": " + *error, verb.Name);
    // Counts only the positional arguments that ParseCommandLine left.
    const int count = int(line.Arguments.size());
    if (count < verb.MinArguments)
        return UsageError(std::string(verb.Name) + ": missing argument (usage: brindle " +
                              verb.Usage + ")",
                          verb.Name);
    if (count > verb.MaxArguments)
        return UsageError(std::string(verb.Name) + ": too many arguments (usage: brindle " +
                              verb.Usage + ")",
                          verb.Name);
    // Verbs whose plug-in works in the user's base folder (bank works in a folder of its own).
    constexpr std::string_view kUsersFolder[] = {"render", "params", "info", "snapshot", "edit"};
    // verb.Name is compared as a string_view with each entry; the warnings are printed but never
    // stop the verb.
    if (std::find(std::begin(kUsersFolder), std::end(kUsersFolder), verb.Name) !=
        std::end(kUsersFolder))
        for (const std::string& warning : BaseFolderWarnings())
            std::fprintf(stderr, "brindle: warning: %s\n", warning.c_str());
    // Only std::exception failures are caught and reported as one line; any other exception leaves
    // main.
    try {
        return verb.Run(line);
    } catch (const std::exception& error) {
        Report(verb, error.what());
        return kExitFailure;
    }
}

} // namespace

int main(int argc, char** argv) {
    // With no verb at all, the overview goes to stderr with a usage status, unlike an explicit
    // --help.
    if (argc < 2) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help")
        return Help(0, nullptr);
    // The top-level help and version options are recognised only as the first word.
    if (first == "--version" || first == "-V" || first == "version") {
        std::printf("brindle %s\n", BRINDLE_VERSION);
        return kExitSuccess;
    }
    if (first == "help")
        return Help(argc - 2, argv + 2);
    const TVerb* verb = FindVerb(first);
    if (!verb)
        return UnknownVerb(first);
    // argv + 2 skips the program name and the verb, so the verb sees only its own words.
    return RunVerb(*verb, argc - 2, argv + 2);
}
