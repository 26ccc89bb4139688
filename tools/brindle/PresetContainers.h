#pragma once
// Bank and preset files on the host's side, as a DAW handles them: reads a .fxb or .fxp file,
// checks that it is whole and meant for the loaded plug-in, and hands its content over through
// the effect record (effSetChunk for the chunk variants, programs and setParameter for the
// plain ones); writes the current program as a chunk-variant .fxp and the whole bank as a
// chunk-variant .fxb, with the chunks the plug-in answers.

#include "tools/brindle/VstHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brindle::cli {

struct TFxProgram {
    std::string Name;
    std::vector<float> Values;
};

struct TFxFile {
    enum TKind { BankChunk, BankPlain, PresetChunk, PresetPlain };
    std::string Path;
    TKind Kind = BankChunk;
    std::int32_t FxID = 0;
    std::string Name;                 // presets: the program name of the header
    std::vector<std::uint8_t> Chunk;  // chunk variants
    std::vector<TFxProgram> Programs; // plain variants (one for a preset)
    bool IsBank() const { return Kind == BankChunk || Kind == BankPlain; }
};

// Reads and checks a file; throws THostError ("PATH: reason") when it is missing, is no VST
// bank or preset, is cut short, or holds a chunk that is not Brindle's.
TFxFile ReadFxFile(const std::string& Path);
// Loads File into the plug-in; throws THostError when it was made for another plug-in.
void LoadFxFile(TVstHost& Host, const TFxFile& File);
// Selects a program by number or by name; throws THostError when there is no such program.
void SelectProgram(TVstHost& Host, const std::string& NumberOrName);
// Hands an old .pch bank to the plug-in (Brindle's import request), which lays its presets over
// the programs of the same numbers; throws THostError when the file cannot be read, is no old
// bank or is cut short.
void ImportOldBankFile(TVstHost& Host, const std::string& Path);
// Writes the current program (effGetChunk index 1) as a chunk-variant preset file, replacing
// an existing one. The file appears only when it is complete and leaves no partial file behind;
// a failure names the path and the system's reason.
void SavePresetFile(TVstHost& Host, const std::string& Path);
// Writes the whole bank (effGetChunk index 0) as a chunk-variant bank file the same way; an
// existing file is replaced only with Replace, else THostError "PATH: " + kExistsReason.
void SaveBankFile(TVstHost& Host, const std::string& Path, bool Replace);
extern const char* const kExistsReason;
// The name of program Index (effGetProgramNameIndexed).
std::string ProgramName(TVstHost& Host, int Index);

} // namespace brindle::cli
