// The state chunk of TDSPBasePlugin: program blocks, the bank form and the program form.
//
// Program block: "PgCn", version u16, name (long string, trimmed), count i32 (NumParams, or 0
// for an empty name), count floats (normalised; a NotInProgram parameter's slot value).
// Bank form: core block ("DcHnK", version u16, reset-controller mode, theme, tempo sync and
// modulation resolution as u16 each), controller map block, program count i32 and the program
// blocks, sub-preset block, engine block (with the A/B compare block inside it), options block.
// Everything little-endian.
//
// Options block: "OpXt", the length of the rest as i32, version u16 (1), the oversampling
// factor u8 (1, 2 or 4 as chosen, 0 for none: the global default). Older readers stop before
// it; without it (or with a value this version does not know) the global default applies.
//
// Older versions: the reset-controller mode is stored from version 15, the theme from 17, the
// tempo-sync mode from 18, the modulation resolution from 23; a version up to 3 predates the
// controller map of today and asks how to convert it (a load the host started takes "Take no
// action" without asking: TLoadReport). Every magic is also looked for 4 bytes
// further on, where some older writers put it.

#include "framework/BasePlugin.h"

#include "dsp/AudioThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

namespace brindle {

namespace {

constexpr const char* kCoreMagic = "DcHnK";
constexpr const char* kProgramMagic = "PgCn";
constexpr const char* kMapMagic = "PcMp";
constexpr const char* kOptionsMagic = "OpXt";
constexpr std::uint16_t kOptionsBlockVersion = 1;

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

void WriteOptionsBlock(TByteWriter& stream, const TInstanceOptions& options) {
    stream.Raw(kOptionsMagic);
    stream.I32(3);
    stream.U16(kOptionsBlockVersion);
    stream.U8(options.Oversample.load());
}

// The oversampling factor of an options block at the reader's position: 1, 2 or 4, or 0 (the
// global default) when the block says so or is absent; Error says why a present block was refused.
// A later version's longer block is read for what this one knows.
std::uint8_t ReadOptionsBlock(TByteReader& stream, std::string& error) {
    if (!stream.Expect(kOptionsMagic))
        return 0;
    std::int32_t length = 0;
    std::span<const std::uint8_t> body;
    if (!stream.I32(length) || length < 0 || !stream.Raw(std::size_t(length), body)) {
        error = "the options block is cut short";
        return 0;
    }
    TByteReader in(body);
    std::uint16_t version = 0;
    std::uint8_t factor = 0;
    if (!in.U16(version) || !in.U8(factor)) {
        error = "the options block is cut short";
        return 0;
    }
    if (version < kOptionsBlockVersion || (factor != 0 && ValidOversample(factor) == 0)) {
        error = "the options block holds an oversampling factor this version does not know";
        return 0;
    }
    return factor;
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
        const float value = inSlot ? LoadParamValue(Slots[std::size_t(i)].Value)
                            : std::size_t(i) < program.Values.size()
                                ? LoadParamValue(program.Values[std::size_t(i)])
                                : 0.0f;
        Stream.F32(value);
    }
}

void TDSPBasePlugin::StoreLoadedValue(int Program, int Index, float Value) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info || !IsProgramIndex(Program))
        return;
    auto& values = Programs[std::size_t(Program)].Values;
    if (std::size_t(Index) < values.size())
        StoreParamValue(values[std::size_t(Index)], Value);
    if (info->NotInProgram)
        StoreParamValue(Slots[std::size_t(Index)].Value, Value);
}

std::int32_t TDSPBasePlugin::WriteChunk(std::vector<std::uint8_t>& Stream, bool ProgramOnly) {
    SettleWaitingLoad();
    // A block may be applying a load's names, options and engine state: save before or after.
    std::lock_guard lock(StateObject());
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
    WriteOptionsBlock(out, Options);
    return std::int32_t(Stream.size() - start);
}

// A parsed chunk, everything it applies prepared beforehand.
struct TDSPBasePlugin::TLoadedState {
    std::optional<std::int16_t> ResetMode, Theme, TempoSync, ModResolution;
    std::optional<std::uint8_t> Oversample; // bank form only; 0: the global default
    std::function<void()> Map; // the controller map block's work (the map has its own lock)
    bool MapAsItWas = false;
    std::vector<std::pair<int, TProgramBlock>> Programs;
    bool HasSubPresets = false; // the program form carries none
    TSubPresetBlock SubPresets;
    std::function<void()> Engine;
    TLoadedState* Next = nullptr; // in the list of applied loads
};

bool TDSPBasePlugin::IsBankChunk(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    std::int16_t version = 0;
    return ExpectResync(in, kCoreMagic) && in.I16(version);
}

void TDSPBasePlugin::ReadChunk(std::span<const std::uint8_t> Data, bool ProgramOnly) {
    std::unique_ptr<TLoadedState> state =
        ProgramOnly ? ParseProgramChunk(Data) : ParseBankChunk(Data);
    if (state)
        ApplyLoad(std::move(state));
}

std::unique_ptr<TDSPBasePlugin::TLoadedState>
TDSPBasePlugin::ParseProgramChunk(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    std::optional<TProgramBlock> block = ParseProgramBlock(in, NumParams);
    if (!block) {
        Report.Message("Invalid program for " + PluginName + ", will not load.");
        MarkFullRefresh();
        return nullptr;
    }
    auto state = std::make_unique<TLoadedState>();
    state->Programs.emplace_back(GetCurrentProgram(), std::move(*block));
    return state;
}

// Nothing changes until the whole chunk has been read (or has ended); a chunk that is not this
// plug-in's is ignored without a message.
std::unique_ptr<TDSPBasePlugin::TLoadedState>
TDSPBasePlugin::ParseBankChunk(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    std::int16_t version = 0;
    if (!ExpectResync(in, kCoreMagic) || !in.I16(version))
        return nullptr;
    auto state = std::make_unique<TLoadedState>();
    const auto readOption = [&](int since, std::optional<std::int16_t>& field) {
        std::int16_t value = 0;
        if (version >= since && in.I16(value))
            field = value;
    };
    if (version <= kOldControllerVersion) {
        const std::vector<std::string> buttons{"Map as it was", "Take no action"};
        const std::string text = "Loading bank from older format. Please choose action to take...";
        // "Take no action" keeps the map as the chunk holds it: what a host's load takes.
        state->MapAsItWas = Report.Choose("Converting Old CC's", text, buttons, 1) == 0;
    }
    readOption(kResetModeVersion, state->ResetMode);
    readOption(kThemeVersion, state->Theme);
    readOption(kTempoSyncVersion, state->TempoSync);
    readOption(kModResolutionVersion, state->ModResolution);

    state->Map = ReadControllerMapBlock(in);
    std::int32_t count = 0;
    if (in.I32(count))
        for (std::int32_t i = 0; i < count && !in.AtEnd(); ++i) {
            std::optional<TProgramBlock> block = ParseProgramBlock(in, NumParams);
            if (!block) {
                Report.Message("Invalid program for " + PluginName + ", will not load.");
                continue;
            }
            if (IsProgramIndex(i))
                state->Programs.emplace_back(int(i), std::move(*block));
        }
    state->HasSubPresets = true;
    const std::size_t subPresetStart = in.Position();
    if (!TSubPresetGroups::ParseSubPresetBlock(in, state->SubPresets))
        in.Seek(subPresetStart);
    state->Engine = ReadEngineBlock(in);
    std::string error;
    state->Oversample = ReadOptionsBlock(in, error);
    if (!error.empty())
        Report.Message(PluginName + ": " + error + "; the global oversampling default applies.");
    return state;
}

// While audio runs the instance lock is the blocks': what may be stored beside them is stored
// now, the rest waits for the next block, after any load already waiting. Otherwise the load
// applies at once under the instance lock, waiting for a host thread that holds it. The load lock
// is taken after the instance lock (the menus load presets holding it), never before.
void TDSPBasePlugin::ApplyLoad(std::unique_ptr<TLoadedState> State) {
    std::unique_lock lock(LockObject(), std::defer_lock);
    if (AudioRunning() || !lock.try_lock()) {
        if (AudioRunning() || IsProcessing()) {
            std::lock_guard loads(LoadMutex);
            FreeAppliedLoads();
            ApplyLoadedBeside(*State);
            QueueLoad(State.release());
            return;
        }
        lock.lock(); // a thread of the host's holds it while audio is stopped
    }
    {
        std::lock_guard loads(LoadMutex);
        FreeAppliedLoads();
        ApplyWaitingLoad(); // an earlier load first
        ApplyLoadedBeside(*State);
        std::lock_guard names(StateObject());
        ApplyLoadedAtBlock(*State);
    }
    lock.unlock();
    ApplyDeferredBetweenBlocks();
}

void TDSPBasePlugin::ApplyLoadedBeside(TLoadedState& State) {
    // The controller map and the sub-preset lists have locks of their own; values are atomic
    // cells, visible to getParameter and to the next save at once.
    if (State.Map)
        State.Map();
    for (const auto& [index, block] : State.Programs)
        if (block.Name)
            for (std::size_t i = 0; i < block.Values.size(); ++i)
                StoreLoadedValue(index, int(i), ClampStored(block.Values[i]));
    if (State.MapAsItWas)
        BuildFullControllerMap();
    if (State.HasSubPresets)
        SubPresets.ApplySubPresetBlock(State.SubPresets);
}

void TDSPBasePlugin::ApplyLoadedAtBlock(TLoadedState& State) noexcept {
    const auto narrow = [](std::int16_t value) { return std::uint8_t(value & 0xFF); };
    if (State.ResetMode)
        Options.ResetMode = *State.ResetMode;
    if (State.Theme)
        Options.Theme = narrow(*State.Theme);
    if (State.TempoSync)
        Options.TempoSync = narrow(*State.TempoSync);
    if (State.ModResolution)
        Options.ModResolution = narrow(*State.ModResolution);
    if (State.Oversample)
        Options.Oversample = *State.Oversample;
    for (auto& [index, block] : State.Programs) {
        if (!block.Name)
            continue;
        // Swapped, not copied: the old name leaves with the spent load.
        if (IsProgramIndex(index))
            Programs[std::size_t(index)].Name.swap(*block.Name);
        ProgramLoaded(index, block.Version);
    }
    if (State.Engine)
        State.Engine();
    MarkFullRefresh();
    // Changes still waiting for a block are older than the values just stored, and the refresh
    // applies every parameter: applied one by one after the load, a unit order change would
    // move other units' order values under the loaded ones.
    PendingChanges.Drain([](int) {});
}

void TDSPBasePlugin::ApplyWaitingLoad() noexcept {
    if (!WaitingLoad.load())
        return;
    // The audio thread never waits: a saver or a name reader holding the state lock leaves the
    // load to the next block.
    std::unique_lock state(StateObject(), std::defer_lock);
    if (OnAudioThread() ? !state.try_lock() : (state.lock(), false))
        return;
    // The list is newest first: reversed, the loads apply in the order they arrived.
    TLoadedState* oldest = nullptr;
    for (TLoadedState* load = WaitingLoad.exchange(nullptr); load;) {
        TLoadedState* next = load->Next;
        load->Next = oldest;
        oldest = load;
        load = next;
    }
    for (TLoadedState* load = oldest; load;) {
        TLoadedState* next = load->Next;
        ApplyLoadedAtBlock(*load);
        RetireLoad(load);
        load = next;
    }
}

void TDSPBasePlugin::SettleWaitingLoad() {
    if (OnAudioThread() || !WaitingLoad.load())
        return;
    // The next block applies it. While blocks run or keep starting this waits for it (two
    // seconds at most); once no block has run or started for 100 ms the host has stopped feeding
    // blocks without suspending.
    constexpr auto kPoll = std::chrono::milliseconds(1);
    std::uint64_t blocks = BlocksStarted.load();
    for (int idle = 0, total = 0;
         idle < 100 && total < 2000 && WaitingLoad.load() && AudioRunning(); ++idle, ++total) {
        std::this_thread::sleep_for(kPoll);
        const std::uint64_t now = BlocksStarted.load();
        if (now != blocks || IsProcessing()) {
            blocks = now;
            idle = 0;
        }
    }
    if (!WaitingLoad.load())
        return;
    // The loads apply here; a block starting meanwhile gives silence rather than wait.
    std::lock_guard lock(LockObject());
    std::lock_guard loads(LoadMutex);
    ApplyWaitingLoad();
}

void TDSPBasePlugin::QueueLoad(TLoadedState* State) noexcept {
    State->Next = WaitingLoad.load();
    while (!WaitingLoad.compare_exchange_weak(State->Next, State)) {
    }
}

void TDSPBasePlugin::RenameWaitingLoad(int Index, const std::string& Name) {
    std::lock_guard loads(LoadMutex);
    std::lock_guard state(StateObject());
    for (TLoadedState* load = WaitingLoad.load(); load; load = load->Next)
        for (auto& [index, block] : load->Programs)
            if (index == Index && block.Name)
                *block.Name = Name;
}

void TDSPBasePlugin::RetireLoad(TLoadedState* State) noexcept {
    if (!State)
        return;
    State->Next = AppliedLoads.load();
    while (!AppliedLoads.compare_exchange_weak(State->Next, State)) {
    }
}

void TDSPBasePlugin::FreeAppliedLoads() noexcept {
    for (TLoadedState* state = AppliedLoads.exchange(nullptr); state;) {
        TLoadedState* next = state->Next;
        delete state;
        state = next;
    }
}

void TDSPBasePlugin::DiscardLoads() noexcept {
    for (TLoadedState* load = WaitingLoad.exchange(nullptr); load;) {
        TLoadedState* next = load->Next;
        delete load;
        load = next;
    }
    FreeAppliedLoads();
}

} // namespace brindle
