#include "tools/brindle/BankVerb.h"

#include "tools/brindle/PresetContainers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace brindle::cli {

namespace {

// A base folder of the plug-in's own for the length of the command: an instance then starts
// with the factory bank, whatever default bank the user chose.
class TScratchHome {
public:
    TScratchHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brindle-bank-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        Folder = pattern;
        setenv("BRINDLE_HOME", Folder.c_str(), 1);
    }
    ~TScratchHome() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TScratchHome(const TScratchHome&) = delete;
    TScratchHome& operator=(const TScratchHome&) = delete;

private:
    std::string Folder;
};

int RunBank(const TCommandLine& Line) {
    if (Line.Arguments[0] != "list")
        throw std::runtime_error("unknown bank command '" + Line.Arguments[0] +
                                 "' (usage: brindle bank list [FILE.fxb])");
    // The file is read and checked before the plug-in is loaded.
    std::optional<TFxFile> file;
    if (Line.Arguments.size() > 1) {
        file = ReadFxFile(Line.Arguments[1]);
        if (!file->IsBank())
            throw THostError(file->Path + ": a preset file, not a bank");
    }
    TScratchHome home;
    TPluginHost host(Line.PluginPath(), Line.Host());
    host.Open();
    int count = host.Effect().numPrograms;
    if (file) {
        LoadFxFile(host, *file);
        // A plain bank holds its own number of programs; a chunk bank all of them.
        if (file->Kind == TFxFile::BankPlain)
            count = std::min(count, int(file->Programs.size()));
    }
    for (int i = 0; i < count; ++i)
        std::printf("%3d  %s\n", i, ProgramName(host, i).c_str());
    return 0;
}

const TOption* const kBankOptions[] = {&kPluginOption, &kHostVersionOption};

} // namespace

const TVerb kBankVerb = {
    "bank",
    "bank list [OPTIONS] [FILE.fxb]",
    "list the programs of a bank file or of the factory bank",
    "Loads the plug-in, hands it the bank file as a host does (effSetChunk for a chunk bank, "
    "the programs' values for a plain one) and prints the number and name of every program. "
    "Without FILE it lists the factory bank the plug-in carries. A file that is not a VST bank, "
    "is cut short or was made for another plug-in is refused with one line naming the reason.",
    kBankOptions,
    1,
    2,
    RunBank,
};

} // namespace brindle::cli
