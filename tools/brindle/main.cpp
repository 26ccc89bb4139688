// The `brindle` command: a command-line VST 2.x host for Brindle (or any VST 2.x plug-in
// library). Each verb is a row of the table below.

#include "tools/brindle/Commands.h"
#include "tools/brindle/Render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

using namespace brindle::cli;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const TVerb kVerbs[] = {
    {"info", "info [OPTIONS] PLUGIN.so",
     "print the plug-in's effect record, identity and capabilities",
     "Loads PLUGIN.so as a host does (dlopen, the VSTPluginMain or main entry, effOpen) and "
     "prints the fields of its effect record (unique ID, version, flags, program, parameter, "
     "input and output counts, initial delay, io ratio), its effect, vendor and product names, "
     "vendor and VST versions, category, and the answer to each common canDo query (1 yes, "
     "-1 no, 0 don't know).",
     1, 1, RunInfo},
    {"params", "params [OPTIONS] PLUGIN.so", "print every parameter with its value",
     "Loads PLUGIN.so, starts a session (sample rate, block size, resume) and prints one line "
     "per parameter: its index, its name, its display text and its normalised value (0..1).",
     1, 1, RunParams},
};

constexpr const char* kOptionsHelp =
    "Options (any verb that loads a plug-in):\n"
    "  --sample-rate HZ    sample rate given to the plug-in (default 44100)\n"
    "  --block-size N      largest block size announced to the plug-in (default 512)\n"
    "  --host-version N    answer to the plug-in's host version query (default 2400;\n"
    "                      0 plays a host that a VST 2.x plug-in must refuse)\n"
    "  -h, --help          show the help of the verb\n";

const TVerb* FindVerb(std::string_view name) {
    for (const TVerb& verb : kVerbs)
        if (name == verb.Name)
            return &verb;
    return nullptr;
}

void PrintOverview(std::FILE* out) {
    std::fprintf(out, "Usage: brindle VERB [OPTIONS] ARGUMENTS...\n"
                      "       brindle help [VERB]\n\n"
                      "A command-line VST 2.x host: loads a plug-in library (such as brindle.so) "
                      "exactly as a DAW does.\n\nVerbs:\n");
    for (const TVerb& verb : kVerbs)
        std::fprintf(out, "  %-8s %s\n", verb.Name, verb.Summary);
    std::fprintf(out, "  %-8s %s\n", "render", kRenderSummary);
    std::fprintf(out, "  %-8s %s\n\n", "help", "explain a verb and its options");
    std::fprintf(out,
                 "%s\nExit status: 0 success, 1 failure (the reason is printed), 2 usage "
                 "error.\n",
                 kOptionsHelp);
}

// Prints Text as lines of at most Width columns, breaking at blanks.
void PrintWrapped(std::string_view text, std::size_t width) {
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
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::printf("\n");
}

void PrintVerbHelp(const TVerb& verb) {
    std::printf("Usage: brindle %s\n\n", verb.Usage);
    PrintWrapped(verb.Details, 78);
    std::printf("\n%s", kOptionsHelp);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "brindle: %s\nTry 'brindle --help'.\n", message.c_str());
    return kExitUsage;
}

bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Parses the arguments after the verb; answers an exit code when parsing ends the command
// (help or an error), -1 to run it.
int ParseLine(const TVerb& verb, int argc, char** argv, TCommandLine& line) {
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintVerbHelp(verb);
            return 0;
        }
        if (arg == "--sample-rate" || arg == "--block-size" || arg == "--host-version") {
            double value = 0.0;
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], value))
                return UsageError(std::string(arg) + " needs a number");
            ++i;
            if (arg == "--sample-rate")
                line.Host.SampleRate = float(value);
            else if (arg == "--block-size")
                line.Host.BlockSize = std::int32_t(value);
            else
                line.Host.HostVersion = std::intptr_t(value);
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return UsageError("unknown option '" + std::string(arg) + "'");
        line.Arguments.emplace_back(arg);
    }
    const int count = int(line.Arguments.size());
    if (count < verb.MinArguments)
        return UsageError(std::string(verb.Name) + ": missing argument (usage: brindle " +
                          verb.Usage + ")");
    if (count > verb.MaxArguments)
        return UsageError(std::string(verb.Name) + ": too many arguments (usage: brindle " +
                          verb.Usage + ")");
    return -1;
}

int Help(int argc, char** argv) {
    if (argc == 0) {
        PrintOverview(stdout);
        return 0;
    }
    if (std::string_view(argv[0]) == "help") {
        std::printf("Usage: brindle help [VERB]\n\nShows the list of verbs, or the usage, "
                    "description and options of VERB.\n");
        return 0;
    }
    if (std::string_view(argv[0]) == "render") {
        char help[] = "--help";
        char* args[] = {help};
        return RunRenderCommand(1, args);
    }
    const TVerb* verb = FindVerb(argv[0]);
    if (!verb)
        return UsageError("unknown verb '" + std::string(argv[0]) + "'");
    PrintVerbHelp(*verb);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help")
        return Help(0, nullptr);
    if (first == "help")
        return Help(argc - 2, argv + 2);
    if (first == "render")
        return RunRenderCommand(argc - 2, argv + 2);
    const TVerb* verb = FindVerb(first);
    if (!verb)
        return UsageError("unknown verb '" + std::string(first) + "'");

    TCommandLine line;
    const int parsed = ParseLine(*verb, argc - 2, argv + 2, line);
    if (parsed >= 0)
        return parsed;
    try {
        return verb->Run(line);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brindle: %s\n", error.what());
        return kExitFailure;
    }
}
