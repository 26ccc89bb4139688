#pragma once
// Bank and preset files of one instance: the VST containers (.fxb, .fxp) around the state chunk,
// written in their chunk variants and read in those and the plain-parameter variants, the import
// of old .pch banks, the bank a new instance starts with and the random preset of the preset
// folder. It works through the instance's public operations only (the chunk, programs, values,
// bulk updates), so it holds no state of the instance's own beyond the random-preset position.
//
// Loaders read what they can and report a file they cannot read through the user-interface
// service; savers write the file safely and throw TFileError (one line: the path and the reason)
// when they cannot, leaving the old file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brindle {

class TDSPBasePlugin;

class TPresetFiles {
public:
    explicit TPresetFiles(TDSPBasePlugin& Owner) : Plugin(Owner) {}

    // The bank file of every program (a bank whose names are all blank gets program 0 named
    // "Default" first) and the preset file of the current program.
    std::vector<std::uint8_t> BankFileBytes();
    std::vector<std::uint8_t> PresetFileBytes();
    void SaveBankFile(const std::string& Path);
    void SavePresetFile(const std::string& Path);

    // A bank file (.fxb), or an old bank imported (and converted to Path when Path is not the
    // .pch itself), or, when neither exists and Path ends in ".fxb", the current bank written
    // there. BankName becomes the file's base name.
    void LoadBankFile(const std::string& Path);
    void LoadBankStream(std::span<const std::uint8_t> Data);
    // A preset file into the current program, when the file exists.
    void LoadPresetFile(const std::string& Path);
    void LoadPresetStream(std::span<const std::uint8_t> Data);
    void ImportOldBank(const std::string& Path);
    void ImportOldBankStream(std::span<const std::uint8_t> Data);

    // The bank named in the settings file, else Factory, guarded by the attempt flag so a bank
    // that crashed a load is not tried again.
    void LoadDefaultBank(std::span<const std::uint8_t> Factory);
    // Loads the previous (< 0), a random (0) or the next (> 0) preset file of the preset folder.
    void LoadRandomPreset(int Direction);
    // The preset folder's file last loaded through the menu or LoadRandomPreset, counted depth
    // first as LoadRandomPreset counts them.
    int RandomPresetPosition = 0;

private:
    TDSPBasePlugin& Plugin;
};

} // namespace brindle
