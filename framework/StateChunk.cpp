// The state chunk of TDSPBasePlugin: program blocks, the bank form and the program form.
//
// Program block: "PgCn", version u16, name (long string, trimmed), count i32 (NumParams, or 0
// for an empty name), count floats (normalised; a NotInProgram parameter's slot value).
// Bank form: core block ("DcHnK", version u16, reset-controller mode, theme, tempo sync and
// modulation resolution as u16 each), controller map block, program count i32 and the program
// blocks, sub-preset block, engine block. Everything little-endian.
//
// Older versions: the reset-controller mode is stored from version 15, the theme from 17, the
// tempo-sync mode from 18, the modulation resolution from 23; a version up to 3 predates the
// controller map of today and asks how to convert it. Every magic is also looked for 4 bytes
// further on, where some older writers put it.

#include "framework/BasePlugin.h"

#include "framework/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace brindle {

namespace {

constexpr const char* kCoreMagic = "DcHnK";
constexpr const char* kProgramMagic = "PgCn";
constexpr const char* kMapMagic = "PcMp";

// Versions from which the core block holds each option.
constexpr int kResetModeVersion = 15;
constexpr int kThemeVersion = 17;
constexpr int kTempoSyncVersion = 18;
constexpr int kModResolutionVersion = 23;
// Versions up to this one stored controllers in the old way.
constexpr int kOldControllerVersion = 3;

// A magic at the reader's position or 4 bytes further on. On success the reader stands after
// it; on failure it stands 4 bytes further on (where the next attempt starts).
bool ExpectResync(TByteReader& stream, std::string_view magic) {
    const std::size_t start = stream.Position();
    if (stream.Expect(magic))
        return true;
    stream.Seek(start + 4);
    return stream.Expect(magic);
}

float ClampStored(float value) {
    if (!(value >= 0.0f)) // below 0 or NaN
        return 0.0f;
    return std::min(value, 1.0f);
}

// One program block as read.
struct TProgramBlock {
    std::int16_t Version = 0;
    std::optional<std::string> Name; // absent when the data ended before it
    std::vector<float> Values;       // as many as were stored and could be read
};

// Parses a program block; nothing when its magic is not found. Values beyond Limit are read
// and dropped.
std::optional<TProgramBlock> ParseProgramBlock(TByteReader& stream, int limit) {
    if (!ExpectResync(stream, kProgramMagic))
        return std::nullopt;
    TProgramBlock block;
    std::string name;
    if (!stream.I16(block.Version) || !stream.LongString(name))
        return block;
    block.Name = std::move(name);
    std::int32_t count = 0;
    if (!stream.I32(count) || count <= 0)
        return block;
    const std::size_t keep = std::min<std::size_t>(std::size_t(count), std::size_t(limit));
    block.Values.reserve(std::min(keep, stream.Remaining() / 4));
    for (std::int32_t i = 0; i < count; ++i) {
        float value = 0.0f;
        if (!stream.F32(value))
            break;
        if (std::size_t(i) < keep)
            block.Values.push_back(value);
    }
    return block;
}

// Parses the empty map block's layout (and any map a later writer stored), so that the
// blocks after it are found. Target records and sections follow the controller map's stored
// form: version 2 added the integer-mapping flag to each record.
bool SkipTargetRecord(TByteReader& stream, std::uint16_t version) {
    std::int32_t number = 0, index = 0, item = 0;
    std::uint8_t kind = 0, show = 0, integer = 0, curve = 0;
    if (!stream.I32(number) || !stream.U8(kind) || !stream.I32(index) || !stream.U8(show))
        return false;
    if (version >= 2 && !stream.U8(integer))
        return false;
    if (!stream.I32(item))
        return false;
    constexpr std::uint8_t kInputTarget = 3;
    std::int32_t reserved = 0;
    if (kind == kInputTarget && !stream.I32(reserved))
        return false;
    if (!stream.U8(curve))
        return false;
    constexpr std::uint8_t kDefaultCurve = 255;
    return curve == kDefaultCurve || stream.Skip(4 * 2);
}

bool SkipRecords(TByteReader& stream, std::uint16_t version) {
    std::int32_t count = 0;
    if (!stream.I32(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!SkipTargetRecord(stream, version))
            return false;
    return true;
}

bool SkipMapBlock(TByteReader& stream) {
    std::uint16_t version = 0;
    if (!stream.U16(version))
        return false;
    for (int list = 0; list < 3; ++list) // CC, RPN, NRPN targets
        if (!SkipRecords(stream, version))
            return false;
    for (int single = 0; single < 3; ++single) { // channel pressure, key pressure, pitch bend
        std::uint8_t tag = 0;
        if (!stream.U8(tag))
            return false;
        if (tag != 0 && !SkipRecords(stream, version))
            return false;
    }
    for (int list = 0; list < 3; ++list) { // CC, RPN, NRPN names
        std::int32_t count = 0;
        if (!stream.I32(count))
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint16_t number = 0;
            std::string name;
            if (!stream.U16(number) || !stream.ShortString(name))
                return false;
        }
    }
    for (int single = 0; single < 3; ++single) { // the single names
        std::uint8_t tag = 0;
        std::string name;
        if (!stream.U8(tag))
            return false;
        if (tag != 0 && !stream.ShortString(name))
            return false;
    }
    return true;
}

} // namespace

void TDSPBasePlugin::WriteControllerMapBlock(TByteWriter& Stream) const {
    // An empty map: version 2, no CC, RPN or NRPN targets, no single sections, no names.
    Stream.Raw(kMapMagic);
    Stream.U16(2);
    for (int list = 0; list < 3; ++list)
        Stream.I32(0);
    for (int single = 0; single < 3; ++single)
        Stream.U8(0);
    for (int list = 0; list < 3; ++list)
        Stream.I32(0);
    for (int single = 0; single < 3; ++single)
        Stream.U8(0);
}

std::function<void()> TDSPBasePlugin::ReadControllerMapBlock(TByteReader& Stream) {
    if (!Stream.Expect(kMapMagic))
        return {};
    SkipMapBlock(Stream);
    return [] {}; // nothing to apply until the controller map exists
}

void TDSPBasePlugin::WriteProgramBlock(int Index, TByteWriter& Stream) const {
    if (!IsProgramIndex(Index))
        return;
    const TDSPPluginProgram& program = Programs[std::size_t(Index)];
    const std::string_view name = TrimBlanks(program.Name);
    Stream.Raw(kProgramMagic);
    Stream.I16(kChunkVersion);
    Stream.LongString(name);
    if (name.empty()) {
        Stream.I32(0);
        return;
    }
    Stream.I32(NumParams);
    for (int i = 0; i < NumParams; ++i) {
        const TParamInfo* info = GetParamInfo(i);
        const bool inSlot = info && info->NotInProgram && std::size_t(i) < Slots.size();
        const float value = inSlot ? Slots[std::size_t(i)].Value
                            : std::size_t(i) < program.Values.size()
                                ? program.Values[std::size_t(i)]
                                : 0.0f;
        Stream.F32(value);
    }
}

namespace {

// Writes a parsed program block into program `index` of `programs` and the slots of the
// NotInProgram parameters. Under the caller's lock.
template <class Plugin>
void ApplyProgramBlock(Plugin& plugin, int index, const TProgramBlock& block) {
    if (!block.Name)
        return;
    plugin.SetProgramName(index, *block.Name);
    for (std::size_t i = 0; i < block.Values.size(); ++i)
        plugin.StoreLoadedValue(index, int(i), ClampStored(block.Values[i]));
}

} // namespace

void TDSPBasePlugin::StoreLoadedValue(int Program, int Index, float Value) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info || !IsProgramIndex(Program))
        return;
    auto& values = Programs[std::size_t(Program)].Values;
    if (std::size_t(Index) < values.size())
        values[std::size_t(Index)] = Value;
    if (info->NotInProgram)
        Slots[std::size_t(Index)].Value = Value;
}

void TDSPBasePlugin::ReadProgramBlock(int Index, TByteReader& Stream) {
    const std::optional<TProgramBlock> block = ParseProgramBlock(Stream, NumParams);
    if (!block) {
        UserInterface().ShowMessage("Invalid program for " + PluginName + ", will not load.");
        return;
    }
    std::lock_guard lock(LockObject());
    ApplyProgramBlock(*this, Index, *block);
    if (block->Name)
        ProgramLoaded(Index, block->Version);
}

std::int32_t TDSPBasePlugin::WriteChunk(std::vector<std::uint8_t>& Stream, bool ProgramOnly) {
    const std::size_t start = Stream.size();
    TByteWriter out(Stream);
    if (ProgramOnly) {
        WriteProgramBlock(GetCurrentProgram(), out);
        return std::int32_t(Stream.size() - start);
    }
    out.Raw(kCoreMagic);
    out.I16(kChunkVersion);
    out.I16(Options.ResetMode);
    out.I16(Options.Theme);
    out.I16(Options.TempoSync);
    out.I16(Options.ModResolution);
    WriteControllerMapBlock(out);
    out.I32(std::int32_t(Programs.size()));
    for (int i = 0; i < int(Programs.size()); ++i)
        WriteProgramBlock(i, out);
    SubPresets.WriteSubPresetBlock(out);
    WriteEngineBlock(out);
    return std::int32_t(Stream.size() - start);
}

void TDSPBasePlugin::ReadChunk(std::span<const std::uint8_t> Data, bool ProgramOnly) {
    TByteReader in(Data);
    if (ProgramOnly) {
        ReadProgramBlock(GetCurrentProgram(), in);
        MarkFullRefresh();
        return;
    }
    // Parse: nothing changes until the whole chunk has been read (or has ended).
    if (!ExpectResync(in, kCoreMagic))
        return; // not this plug-in's chunk: ignored without a message
    std::int16_t version = 0;
    if (!in.I16(version))
        return;
    std::optional<std::int16_t> resetMode, theme, tempoSync, modResolution;
    const auto readOption = [&](int since, std::optional<std::int16_t>& field) {
        std::int16_t value = 0;
        if (version >= since && in.I16(value))
            field = value;
    };
    bool mapAsItWas = false;
    if (version <= kOldControllerVersion) {
        const std::vector<std::string> buttons{"Map as it was", "Take no action"};
        const std::string text = "Loading bank from older format. Please choose action to take...";
        mapAsItWas = UserInterface().Choose("Converting Old CC's", text, buttons, 1) == 0;
    }
    readOption(kResetModeVersion, resetMode);
    readOption(kThemeVersion, theme);
    readOption(kTempoSyncVersion, tempoSync);
    readOption(kModResolutionVersion, modResolution);

    std::function<void()> map = ReadControllerMapBlock(in);
    std::vector<std::pair<int, TProgramBlock>> programs;
    std::int32_t count = 0;
    if (in.I32(count))
        for (std::int32_t i = 0; i < count && !in.AtEnd(); ++i) {
            std::optional<TProgramBlock> block = ParseProgramBlock(in, NumParams);
            if (!block) {
                UserInterface().ShowMessage("Invalid program for " + PluginName +
                                            ", will not load.");
                continue;
            }
            if (IsProgramIndex(i))
                programs.emplace_back(int(i), std::move(*block));
        }
    TSubPresetBlock subPresets;
    const std::size_t subPresetStart = in.Position();
    if (!TSubPresetGroups::ParseSubPresetBlock(in, subPresets))
        in.Seek(subPresetStart);
    std::function<void()> engine = ReadEngineBlock(in);

    // Apply under the lock.
    std::lock_guard lock(LockObject());
    const auto narrow = [](std::int16_t value) { return std::uint8_t(value & 0xFF); };
    if (resetMode)
        Options.ResetMode = *resetMode;
    if (theme)
        Options.Theme = narrow(*theme);
    if (tempoSync)
        Options.TempoSync = narrow(*tempoSync);
    if (modResolution)
        Options.ModResolution = narrow(*modResolution);
    if (map)
        map();
    for (const auto& [index, block] : programs) {
        ApplyProgramBlock(*this, index, block);
        if (block.Name)
            ProgramLoaded(index, block.Version);
    }
    if (mapAsItWas)
        BuildFullControllerMap();
    SubPresets.ApplySubPresetBlock(subPresets);
    if (engine)
        engine();
    MarkFullRefresh();
}

} // namespace brindle
