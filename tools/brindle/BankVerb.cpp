/*
 * Implements the bank verb. RunBank sends the first argument to ListBank or ExportBank, and
 * refuses export's options when the command is list. Both functions create a TScratchHome before
 * they build the TVstHost, so the plug-in instance starts from the factory bank; the scratch
 * folder and its environment variable last until the function returns. ListBank reads and checks
 * any file before it loads the plug-in, hands the file over, then prints each program and marks
 * the current one. ExportBank checks its argument and target path first, then loads the bank and
 * program, applies the settings and saves.
 */
#include "tools/brindle/BankVerb.h"

#include "tools/brindle/PresetContainers.h"
#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace brindle::cli {

namespace {

// A base folder of the plug-in's own for the length of the command: an instance then starts
// with the factory bank, whatever default bank the user chose.
class TScratchHome {
public:
    // mkdtemp rewrites the trailing XXXXXX in place, so the string's buffer must be writable and
    // must end in those six characters. A failure throws before the environment is touched.
    TScratchHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brindle-bank-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        Folder = pattern;
        // Overwrite flag 1 replaces any BRINDLE_HOME the user set, for the rest of the process;
        // the destructor removes the folder but leaves the variable pointing at it.
        setenv("BRINDLE_HOME", Folder.c_str(), 1);
    }
    ~TScratchHome() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TScratchHome(const TScratchHome&) = delete;
    TScratchHome& operator=(const TScratchHome&) = delete;

private:
    std::string Folder;
};

const TOption kForceOption = {.Name = "--force", .Help = "let export replace an existing file"};

// The options of `bank export`; `bank list` takes none of them.
const TOption* const kExportOptions[] = {&kFxbOption, &kPchOption,     &kProgramOption,
                                         &kSetOption, &kSetNormOption, &kForceOption};

// The saved current program carries this mark in the list.
constexpr char kCurrentMark = '*';

int ListBank(const TCommandLine& Line) {
    // The file is read and checked before the plug-in is loaded.
    std::optional<TFxFile> file;
    // Arguments[0] is the subcommand, so a second argument is the bank file.
    if (Line.Arguments.size() > 1) {
        file = ReadFxFile(Line.Arguments[1]);
        if (!file->IsBank())
            throw THostError(file->Path + ": a preset file, not a bank");
    }
    TScratchHome home;
    TVstHost host(Line.PluginPath(), Line.Host());
    host.Open();
    // The plug-in's program count is the default. Example: with 128 programs in the plug-in and a
    // plain bank holding 32, only 32 lines are printed.
    int count = host.Effect().numPrograms;
    if (file) {
        LoadFxFile(host, *file);
        // A plain bank holds its own number of programs; a chunk bank all of them.
        if (file->Kind == TFxFile::BankPlain)
            count = std::min(count, int(file->Programs.size()));
    }
    // Each index is compared with this value, so a value outside 0..count-1 marks no line.
    const std::intptr_t current = host.Dispatch(vst::effGetProgram);
    // %3d pads the number to three columns, giving lines such as "  5* Name" or " 12  Name".
    for (int i = 0; i < count; ++i)
        std::printf("%3d%c %s\n", i, i == current ? kCurrentMark : ' ',
                    ProgramName(host, i).c_str());
    return kExitSuccess;
}

int ExportBank(const TCommandLine& Line) {
    // Exactly the subcommand and the output path. The argument checks all run before the scratch
    // folder is made and the plug-in is loaded, so usage errors cost nothing.
    if (Line.Arguments.size() != 2)
        throw std::runtime_error("export needs the bank file to write (usage: brindle bank "
                                 "export [OPTIONS] OUT.fxb)");
    const std::string& out = Line.Arguments[1];
    if (!HasExtension(out, ".fxb"))
        throw std::runtime_error(out + ": bank export writes a bank file, named .fxb");
    if (Line.Has(kFxbOption) && Line.Has(kPchOption))
        throw std::runtime_error("--fxb and --pch both name the bank to start from; give one");
    const bool replace = Line.Has(kForceOption);
    std::error_code error;
    // If the existence check itself fails, exists returns false with error set, and the command
    // goes on as though the file were absent.
    if (!replace && std::filesystem::exists(out, error))
        throw THostError(out + ": " + kExistsReason);
    TScratchHome home;
    TVstHost host(Line.PluginPath(), Line.Host());
    host.Open();
    // The bank and program are loaded first, so that the catalog and the settings act on the
    // program that is saved as current.
    LoadBankAndProgram(Line, host);
    TParamCatalog params(host);
    ApplySettings(Line, params);
    SaveBankFile(host, out, replace);
    // effGetProgram is dispatched twice: once for the number and once for the name.
    std::printf("wrote %d programs to %s (current program %d, \"%s\")\n", host.Effect().numPrograms,
                out.c_str(), int(host.Dispatch(vst::effGetProgram)),
                ProgramName(host, int(host.Dispatch(vst::effGetProgram))).c_str());
    return kExitSuccess;
}

int RunBank(const TCommandLine& Line) {
    const std::string& command = Line.Arguments[0];
    if (command == "export")
        return ExportBank(Line);
    // Anything but export or list is refused with both usages.
    if (command != "list")
        throw std::runtime_error("unknown bank command '" + command +
                                 "' (usage: brindle bank list [FILE.fxb] or brindle bank export "
                                 "OUT.fxb)");
    // list accepts none of export's options. The one found is named in the refusal, instead of
    // being silently ignored.
    if (const TOption* option = Line.Last(kExportOptions))
        throw std::runtime_error(std::string(option->Name) + " belongs to bank export, not to "
                                                             "bank list");
    return ListBank(Line);
}

// Every option that either subcommand takes, so the line parser accepts them all; RunBank then
// refuses export's options for list.
const TOption* const kBankOptions[] = {
    &kPluginOption,  &kHostVersionOption, &kFxbOption,     &kPchOption,
    &kProgramOption, &kSetOption,         &kSetNormOption, &kForceOption,
};

} // namespace

const TVerb kBankVerb = {
    "bank",
    "bank list [OPTIONS] [FILE.fxb]  |  bank export [OPTIONS] OUT.fxb",
    "list the programs of a bank, or write a bank file",
    "bank list loads the plug-in, hands it the bank file as a host does (effSetChunk for a chunk "
    "bank, the programs' values for a plain one) and prints the number and name of every "
    "program; a * beside a number marks the program the bank was saved with, which a host "
    "that reloads the bank (and render --fxb) selects. Without FILE it lists the factory bank "
    "the plug-in carries. "
    "bank export writes a bank file with the plug-in's own bank chunk (effGetChunk): the "
    "factory bank, the bank of --fxb, or an old .pch bank imported with --pch over the factory "
    "bank's programs; --set and --set-norm change the current program first (the one --program "
    "selects, else the one the bank was saved with), and that program is saved as the current "
    "one. The file appears only when it is complete and never replaces an existing file unless "
    "--force is given. "
    "A file that is not a VST bank (or old bank), is cut short or was made for another plug-in "
    "is refused with one line naming the reason.",
    kBankOptions,
    1,
    2,
    RunBank,
};

} // namespace brindle::cli
