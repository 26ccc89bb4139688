// Bank and preset files of one instance: the VST containers (.fxb, .fxp) in their chunk
// variants ("FBCh", "FPCh"; always written) and plain-parameter variants ("FxBk", "FxCk"; read),
// the import of old .pch banks, the default bank and the random preset.
//
// Container headers are big-endian, as are the floats of the plain variants:
//   bank   "CcnK", byte size, fx magic, version 1, fx ID, fx version, program count,
//          128 reserved bytes; chunk variant: chunk size, chunk (160-byte header)
//   preset "CcnK", byte size, fx magic, version 1, fx ID, fx version, parameter count,
//          28-byte name; chunk variant: chunk size, chunk (60-byte header)
// The byte size counts the bytes after its own field.

#include "framework/PresetFiles.h"

#include "framework/BasePlugin.h"
#include "framework/FileIO.h"
#include "framework/Folders.h"
#include "framework/OldBank.h"
#include "framework/PresetFolder.h"
#include "framework/StandardParams.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>

namespace brindle {

namespace {

constexpr std::size_t kBankHeaderSize = 156;  // up to the chunk size field
constexpr std::size_t kPresetHeaderSize = 56; // up to the chunk size field
constexpr std::size_t kNameFieldSize = 28;
constexpr std::size_t kStoredNameLength = 26; // preset name characters written
constexpr std::size_t kReservedSize = 128;
constexpr std::size_t kFxMagicPlainMarker = 9; // 'x' of "FxBk" / "FxCk"

// Old .pch banks (framework/OldBank.h): the first values of a preset are not parameters.
constexpr int kOldSkippedValues = 4;

bool IsPlain(std::span<const std::uint8_t> data) {
    return data.size() > kFxMagicPlainMarker && data[kFxMagicPlainMarker] == 'x';
}

// The fields both containers start with: chunk magic, byte size (patched when the rest is
// written), fx magic, format version 1, fx ID, fx version, and the program or parameter count.
void WriteContainerStart(TByteWriter& out, std::string_view fxMagic, std::int32_t id,
                         std::int32_t version, std::int32_t count) {
    out.Raw("CcnK");
    out.I32BE(0);
    out.Raw(fxMagic);
    out.I32BE(1);
    out.I32BE(id);
    out.I32BE(version);
    out.I32BE(count);
}

std::string Describe(const std::exception& error) {
    return error.what();
}

} // namespace

std::vector<std::uint8_t> TPresetFiles::BankFileBytes() {
    Plugin.NameBlankBank();
    std::vector<std::uint8_t> chunk;
    Plugin.WriteChunk(chunk, false);
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    WriteContainerStart(out, "FBCh", Plugin.UniqueID, Plugin.FxVersion, Plugin.NumPrograms);
    out.Zeros(kReservedSize);
    out.I32BE(std::int32_t(chunk.size()));
    out.Raw(chunk);
    out.PatchI32BE(4, std::int32_t(bytes.size() - 8));
    return bytes;
}

std::vector<std::uint8_t> TPresetFiles::PresetFileBytes() {
    std::vector<std::uint8_t> chunk;
    Plugin.WriteChunk(chunk, true);
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    WriteContainerStart(out, "FPCh", Plugin.UniqueID, Plugin.FxVersion, Plugin.NumParams);
    const std::string name = Plugin.GetProgramName(Plugin.GetCurrentProgram());
    out.FixedString(std::string_view(name).substr(0, kStoredNameLength), kNameFieldSize);
    out.I32BE(std::int32_t(chunk.size()));
    out.Raw(chunk);
    out.PatchI32BE(4, std::int32_t(bytes.size() - 8));
    return bytes;
}

void TPresetFiles::SaveBankFile(const std::string& Path) {
    WriteFileAtomically(Path, BankFileBytes());
}

void TPresetFiles::SavePresetFile(const std::string& Path) {
    WriteFileAtomically(Path, PresetFileBytes());
}

void TPresetFiles::LoadBankStream(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    if (!IsPlain(Data)) {
        std::span<const std::uint8_t> header;
        std::int32_t size = 0;
        if (!in.Raw(kBankHeaderSize, header) || !in.I32BE(size))
            return; // ends inside the header: nothing to read
        const std::size_t take = size > 0 ? std::min(std::size_t(size), in.Remaining()) : 0;
        Plugin.ReadChunk(Data.subspan(in.Position(), take), false);
        return;
    }
    // Plain-parameter bank: parse every program record, then apply inside a bulk update.
    std::int32_t count = 0;
    if (!in.Skip(24) || !in.I32BE(count) || !in.Skip(kBankHeaderSize - 28))
        return;
    struct TRecord {
        std::string Name;
        std::vector<float> Values;
    };
    std::vector<TRecord> records;
    for (std::int32_t i = 0; i < count && in.Remaining() >= kPresetHeaderSize; ++i) {
        TRecord record;
        std::int32_t params = 0;
        in.Skip(24);
        in.I32BE(params);
        in.FixedString(kNameFieldSize, record.Name);
        for (std::int32_t j = 0; j < params; ++j) {
            float value = 0.0f;
            if (!in.F32BE(value))
                break;
            if (j < Plugin.NumParams)
                record.Values.push_back(value);
        }
        if (Plugin.IsProgramIndex(i))
            records.push_back(std::move(record));
    }
    const int previous = Plugin.GetCurrentProgram();
    Plugin.BeginBulkUpdate();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Plugin.SetProgram(int(i));
        Plugin.SetProgramName(int(i), records[i].Name);
        for (std::size_t j = 0; j < records[i].Values.size(); ++j)
            Plugin.SetParamNormalized(int(j), records[i].Values[j]);
    }
    Plugin.SetProgram(previous);
    Plugin.EndBulkUpdate();
    Plugin.MarkFullRefresh();
    Plugin.ApplyDeferredBetweenBlocks();
}

void TPresetFiles::LoadPresetStream(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    std::span<const std::uint8_t> magic, fxMagic;
    std::int32_t params = 0;
    std::string name;
    if (!in.Raw(4, magic) || !in.Skip(4) || !in.Raw(4, fxMagic) || !in.Skip(12) ||
        !in.I32BE(params) || !in.FixedString(kNameFieldSize, name))
        return;
    const auto is = [](std::span<const std::uint8_t> bytes, std::string_view text) {
        return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end());
    };
    if (!is(magic, "CcnK"))
        return;
    const int current = Plugin.GetCurrentProgram();
    if (!IsPlain(Data)) {
        std::int32_t size = 0;
        if (!is(fxMagic, "FPCh") || !in.I32BE(size))
            return;
        // Some writers put 4 more bytes before the program block.
        TByteReader ahead(Data.subspan(in.Position()));
        if (ahead.Skip(4) && ahead.Peek("PgCn"))
            in.Skip(4);
        const std::size_t take = size > 0 ? std::min(std::size_t(size), in.Remaining()) : 0;
        // The file's name is the program's: the chunk's own name must not land after it, as it
        // would from a load left to the next block.
        Plugin.SetProgramName(current, name);
        Plugin.ReadChunk(Data.subspan(in.Position(), take), true);
        Plugin.SetProgramName(current, name);
        Plugin.RenameWaitingLoad(current, name);
        return;
    }
    if (!is(fxMagic, "FxCk"))
        return;
    std::vector<float> values;
    for (std::int32_t j = 0; j < params && j < Plugin.NumParams; ++j) {
        float value = 0.0f;
        if (!in.F32BE(value))
            break;
        values.push_back(value);
    }
    Plugin.BeginBulkUpdate();
    Plugin.SetProgramName(current, name);
    for (std::size_t j = 0; j < values.size(); ++j)
        Plugin.SetParamNormalized(int(j), values[j]);
    Plugin.EndBulkUpdate();
    Plugin.MarkFullRefresh();
    Plugin.ApplyDeferredBetweenBlocks();
}

void TPresetFiles::ImportOldBankStream(std::span<const std::uint8_t> Data) {
    const std::optional<TOldBank> bank = ReadOldBank(Data);
    if (!bank)
        return;
    // A bank cut short still gives the presets it holds; blank and "!e" names are empty slots.
    Plugin.BeginBulkUpdate();
    for (std::size_t i = 0; i < bank->Presets.size(); ++i) {
        const TOldBankPreset& preset = bank->Presets[i];
        const std::string_view trimmed = TrimBlanks(preset.Name);
        if (!Plugin.IsProgramIndex(int(i)) || trimmed.empty() || trimmed == "!e")
            continue;
        Plugin.SetProgramName(int(i), preset.Name);
        for (std::size_t k = kOldSkippedValues; k < preset.Values.size(); ++k) {
            const int param = int(k) - kOldSkippedValues + kStandardParamCount;
            const TParamInfo* info = Plugin.GetParamInfo(param);
            if (!info)
                continue;
            const double span = double(info->IntMax) - double(info->IntMin);
            const double v = span != 0.0 ? (double(preset.Values[k]) - info->IntMin) / span : 0.0;
            Plugin.StoreLoadedValue(int(i), param, float(std::clamp(v, 0.0, 1.0)));
        }
    }
    Plugin.EndBulkUpdate();
    Plugin.MarkFullRefresh();
    Plugin.ApplyDeferredBetweenBlocks();
}

void TPresetFiles::ImportOldBank(const std::string& Path) {
    try {
        ImportOldBankStream(ReadFileBytes(Path));
    } catch (const TFileError& error) {
        Plugin.LoadReport().Message(error.what());
    }
}

void TPresetFiles::LoadBankFile(const std::string& Path) {
    const std::string extension = FileExtensionLower(Path);
    try {
        if (FileExists(Path) && extension != ".pch") {
            Plugin.BankName = FileBaseName(Path);
            LoadBankStream(ReadFileBytes(Path));
            return;
        }
        const std::string oldPath =
            extension == ".pch" ? Path
                                : std::filesystem::path(Path).replace_extension(".pch").string();
        if (FileExists(oldPath)) {
            ImportOldBank(oldPath);
            Plugin.BankName = FileBaseName(Path);
            if (extension != ".pch") {
                // The converted bank replaces the old file only once it is safely written.
                SaveBankFile(Path);
                std::filesystem::remove(oldPath);
            }
            return;
        }
        if (extension == ".fxb") {
            Plugin.BankName = FileBaseName(Path);
            SaveBankFile(Path);
        }
    } catch (const TFileError& error) {
        Plugin.LoadReport().Message(error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        Plugin.LoadReport().Message(Describe(error));
    }
}

void TPresetFiles::LoadPresetFile(const std::string& Path) {
    if (!FileExists(Path))
        return;
    try {
        LoadPresetStream(ReadFileBytes(Path));
    } catch (const TFileError& error) {
        Plugin.LoadReport().Message(error.what());
    }
}

void TPresetFiles::LoadDefaultBank(std::span<const std::uint8_t> Factory) {
    // The host makes the instance and waits: the bank's messages wait for an editor.
    const TLoadReport::TUnattended unattended;
    using namespace settings;
    TSettingsFile& file = Settings();
    const std::string key(TrimBlanks(Plugin.PluginName));
    std::string path = file.ReadString(kDefaultBanks, key, "");
    if (!file.ReadBool(kDefaultBankAttempt, key, true)) {
        // The last attempt to load that bank never finished: forget it, and clear the flag
        // too, or every bank chosen later would be forgotten the same way.
        if (!path.empty())
            file.WriteString(kDefaultBanks, key, "");
        file.WriteBool(kDefaultBankAttempt, key, true);
        path.clear();
    }
    if (!path.empty() && FileExists(path)) {
        file.WriteBool(kDefaultBankAttempt, key, false);
        LoadBankFile(path);
        file.WriteBool(kDefaultBankAttempt, key, true);
        return;
    }
    if (!path.empty())
        file.WriteString(kDefaultBanks, key, ""); // the stored bank is gone
    LoadBankStream(Factory);
    Plugin.BankName = "Default Bank";
}

void TPresetFiles::LoadRandomPreset(int Direction) {
    const std::vector<std::string> list = CollectPresetFiles(PresetFolder(Plugin.PluginName));
    if (list.empty())
        return;
    const int last = int(list.size()) - 1;
    int position = RandomPresetPosition;
    if (Direction < 0) {
        position = position - 1 < 0 ? last : position - 1;
    } else if (Direction > 0) {
        position = position + 1 > last ? 0 : position + 1;
    } else {
        std::mt19937 random(
            std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        position = std::uniform_int_distribution<int>(0, last)(random);
    }
    RandomPresetPosition = std::clamp(position, 0, last);
    // The loader takes the instance lock only to apply what it read.
    LoadPresetFile(list[std::size_t(RandomPresetPosition)]);
}

} // namespace brindle
