/*
 * Implements the plug-in base. Parameter metadata comes from a manager under a key derived from
 * the plug-in, with a slot for each parameter and a bank of programs holding normalised float
 * values. A value lives in the current program's array or, for a NotInProgram parameter, in its
 * slot, and is always read and written through LoadParamValue and StoreParamValue. A change made
 * on a host thread while audio runs is queued, and BeginProcessBlock applies it through
 * ApplyDeferred at the start of the next block. Any other change is applied at once when
 * InstanceLock can be taken. Program names are guarded by StateMutex, and nested bulk updates by
 * BulkMutex.
 */
#include "framework/BasePlugin.h"

#include "dsp/AudioThread.h"
#include "framework/FrameworkMenu.h"
#include "framework/HelpPages.h"
#include "framework/Launcher.h"
#include "framework/ParamDisplay.h"
#include "framework/UserInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

namespace brindle {

namespace {

float ClampNormalized(float x) {
    // The negated test also sends NaN to 0, because every comparison with NaN is false.
    if (!(x >= 0.0f)) // below 0 or NaN
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// Holds the instance lock for a scope.
using TLockScope = std::lock_guard<std::recursive_mutex>;

} // namespace

TDSPBasePlugin::TDSPBasePlugin() {
    CreateOwnRateInfo();
    // One slot exists before any infos are allocated, the same state AllocParamInfos restores for
    // a count of zero.
    Slots.resize(1);
}

TDSPBasePlugin::~TDSPBasePlugin() {
    DiscardLoads();
    ReleaseParamInfos();
}

void TDSPBasePlugin::SetNumParams(int Count) {
    NumParams = std::max(Count, 0);
    // The pending-change queue is resized to the same count; a negative count becomes 0.
    PendingChanges.Resize(NumParams);
}

void TDSPBasePlugin::SetUniqueID(char C1, char C2, char C3, char C4) {
    UniqueIDChars = {C1, C2, C3, C4};
    // Packs the four characters with C1 in the top byte. Casting through uint8_t keeps a char with
    // the high bit set from sign-extending into the higher bytes.
    UniqueID =
        std::int32_t(std::uint32_t(std::uint8_t(C1)) << 24 | std::uint32_t(std::uint8_t(C2)) << 16 |
                     std::uint32_t(std::uint8_t(C3)) << 8 | std::uint32_t(std::uint8_t(C4)));
    // The info key contains the ID, so it is rebuilt after every change.
    RecomputeKey();
}

void TDSPBasePlugin::RecomputeKey() {
    // A fixed prefix, the plug-in name, the decimal ID and the class name, cut to
    // kParamsInfoKeyLength; instances with the same name, ID and class produce the same key.
    InfoKey = "abcde" + PluginName + std::to_string(UniqueID) + ClassName();
    if (InfoKey.size() > kParamsInfoKeyLength)
        InfoKey.resize(kParamsInfoKeyLength);
}

void TDSPBasePlugin::AllocParamInfos(int Count) {
    if (Count <= 0) {
        ReleaseParamInfos();
        Slots.resize(1);
        return;
    }
    if (InfoKey.empty())
        RecomputeKey();
    // An entry acquired under an older key is released before acquiring under the new one.
    if (InfoEntry && InfoEntry->Key != InfoKey)
        ReleaseParamInfos(); // the key changed since the last acquisition
    auto& manager = TParamsInfoManager::Instance();
    // The last argument is true only when no entry is held at this point.
    InfoEntry = manager.Acquire(InfoKey, Count, InfoEntry == nullptr);
    // Slots follow Count, not NumParams, so ValidIndex requires an index to fit both.
    Slots.resize(std::size_t(Count));
}

void TDSPBasePlugin::ReleaseParamInfos() {
    if (!InfoEntry)
        return;
    TParamsInfoManager::Instance().Release(InfoEntry);
    InfoEntry = nullptr;
}

int TDSPBasePlugin::ParamInfoCount() const {
    return InfoEntry ? InfoEntry->Count : 0;
}

bool TDSPBasePlugin::ValidIndex(int Index) const {
    return Index >= 0 && Index < NumParams && InfoEntry && Index < InfoEntry->Count &&
           std::size_t(Index) < Slots.size();
}

TParamInfo* TDSPBasePlugin::GetParamInfo(int Index) {
    return ValidIndex(Index) ? &InfoEntry->Infos[std::size_t(Index)] : nullptr;
}

const TParamInfo* TDSPBasePlugin::GetParamInfo(int Index) const {
    return ValidIndex(Index) ? &InfoEntry->Infos[std::size_t(Index)] : nullptr;
}

TParamSlot TDSPBasePlugin::GetParamSlot(int Index) const {
    // An out-of-range index returns a default-constructed slot.
    return Index >= 0 && std::size_t(Index) < Slots.size() ? Slots[std::size_t(Index)]
                                                           : TParamSlot{};
}

void TDSPBasePlugin::ClearParamInfos() {
    if (InfoEntry)
        for (auto& info : InfoEntry->Infos)
            info = TParamInfo{};
    ClearParamSlots();
}

void TDSPBasePlugin::RegisterParamInfosOnce(const std::function<void()>& Register) {
    if (InfoEntry)
        TParamsInfoManager::Instance().RegisterOnce(InfoEntry, Register);
}

void TDSPBasePlugin::ClearParamSlots() {
    for (auto& slot : Slots)
        slot.CCNumber = slot.RPNNumber = slot.NRPNNumber = -1;
}

void TDSPBasePlugin::CopyDefaultsToSlots() {
    // Copies only as many defaults as both the entry and the slots hold.
    const int count = std::min(ParamInfoCount(), int(Slots.size()));
    for (int i = 0; i < count; ++i)
        StoreParamValue(Slots[std::size_t(i)].Value, InfoEntry->Infos[std::size_t(i)].Default);
}

void TDSPBasePlugin::InitPrograms(bool ClearNames) {
    Programs.resize(std::size_t(std::max(NumPrograms, 0)));
    for (auto& program : Programs) {
        // Each program starts from the current slot values; parameters beyond the slot count stay
        // at 0.
        program.Values.assign(std::size_t(NumParams), 0.0f);
        const std::size_t count = std::min(program.Values.size(), Slots.size());
        for (std::size_t i = 0; i < count; ++i)
            StoreParamValue(program.Values[i], LoadParamValue(Slots[i].Value));
        if (ClearNames)
            program.Name.clear();
    }
    // Keeps the current program valid after the bank shrinks; with no programs it still stores 0,
    // which IsProgramIndex rejects.
    if (!IsProgramIndex(CurProgram.load()))
        CurProgram.store(0);
}

float* TDSPBasePlugin::ValueCell(int Index) {
    return const_cast<float*>(std::as_const(*this).ValueCell(Index));
}

const float* TDSPBasePlugin::ValueCell(int Index) const {
    if (!ValidIndex(Index))
        return nullptr;
    // A NotInProgram parameter keeps one value in its slot, whichever program is current.
    if (InfoEntry->Infos[std::size_t(Index)].NotInProgram)
        return &Slots[std::size_t(Index)].Value;
    const int program = CurProgram.load();
    if (!IsProgramIndex(program))
        return nullptr;
    const auto& values = Programs[std::size_t(program)].Values;
    return std::size_t(Index) < values.size() ? &values[std::size_t(Index)] : nullptr;
}

float TDSPBasePlugin::GetParamNormalized(int Index) const {
    const float* cell = ValueCell(Index);
    return cell ? LoadParamValue(*cell) : 0.0f;
}

void TDSPBasePlugin::SetParamNormalized(int Index, float Value) {
    if (!ValidIndex(Index))
        return;
    // ValueCell can still be null when the current program is invalid; the change is delivered
    // anyway.
    if (float* cell = ValueCell(Index))
        StoreParamValue(*cell, ClampNormalized(Value));
    DeliverChange(Index);
}

void TDSPBasePlugin::DeliverChange(int Index) {
    // On a host thread while audio runs, the change is only queued, and the next block applies it.
    if (!OnAudioThread() && AudioRunning()) {
        PendingChanges.Push(Index);
        UpkeepOffAudio();
        return;
    }
    {
        // Otherwise the lock is only tried: if a block or another thread holds it, the change is
        // queued instead of waiting.
        std::unique_lock lock(InstanceLock, std::try_to_lock);
        if (lock.owns_lock()) {
            // A waiting load and earlier queued changes are applied first, so changes take effect
            // in the order they were made.
            ApplyWaitingLoad();
            ApplyPendingChanges();
            ParamChanged(Index);
        } else {
            PendingChanges.Push(Index);
        }
    }
    // Runs after the instance lock has been released.
    UpkeepOffAudio();
}

void TDSPBasePlugin::UpkeepOffAudio() {
    if (OnAudioThread())
        return;
    // Loads already applied are freed first; Upkeep itself runs one caller at a time under
    // UpkeepLock.
    FreeAppliedLoads();
    std::lock_guard lock(UpkeepLock);
    Upkeep();
}

void TDSPBasePlugin::ApplyPendingChanges() {
    // A change that applying another one writes (a unit's order swap) is applied in its place,
    // as it would be between blocks, not after the rest of the queue.
    if (Draining)
        return;
    // TEnd's destructor resets the flag, so it is cleared even if a ParamChanged call throws.
    Draining = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{Draining};
    PendingChanges.Drain([this](int Index) { ParamChanged(Index); });
}

double TDSPBasePlugin::GetParamReal(int Index) const {
    double real = 0.0;
    GetParamReals(Index, 1, &real);
    return real;
}

void TDSPBasePlugin::GetParamReals(int First, int Count, double* Out) const {
    // What ValidIndex and ValueCell look at, taken once: read through this, it would be loaded
    // again after every write to Out.
    const int program = CurProgram.load();
    const std::span<const float> values =
        IsProgramIndex(program) ? std::span<const float>(Programs[std::size_t(program)].Values)
                                : std::span<const float>();
    const TParamInfo* infos = InfoEntry ? InfoEntry->Infos.data() : nullptr;
    // The smallest of the limits ValidIndex checks, so any index below it would pass ValidIndex.
    const long long valid =
        InfoEntry ? std::min<long long>({NumParams, InfoEntry->Count, (long long)Slots.size()}) : 0;
    const TParamSlot* slots = Slots.data();
    for (int k = 0; k < Count; ++k) {
        const long long index = (long long)First + k;
        // An out-of-range entry reads 0.0, not Min.
        if (index < 0 || index >= valid) {
            Out[k] = 0.0;
            continue;
        }
        const TParamInfo& info = infos[index];
        const float* cell = info.NotInProgram                    ? &slots[index].Value
                            : std::size_t(index) < values.size() ? &values[std::size_t(index)]
                                                                 : nullptr;
        const float normalized = cell ? LoadParamValue(*cell) : 0.0f;
        // Maps the normalised value linearly onto Min..Max: with Min -12, Max 12 and 0.25 stored,
        // the result is -6.
        Out[k] = double(info.Min) + double(normalized) * (double(info.Max) - info.Min);
    }
}

int TDSPBasePlugin::GetParamInt(int Index) const {
    return int(RoundHalfEven(GetParamReal(Index)));
}

void TDSPBasePlugin::SetParamReal(int Index, double Value) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info)
        return;
    if (float* cell = ValueCell(Index))
        StoreParamValue(*cell, NormalizeReal(Value, info->Min, info->Max));
    DeliverChange(Index);
}

std::int16_t TDSPBasePlugin::GetParamKind(int Index) const {
    const TParamInfo* info = GetParamInfo(Index);
    return info ? info->Kind : std::int16_t(0);
}

void TDSPBasePlugin::ParamChanged(int /*Index*/) {}

void TDSPBasePlugin::ApplyAllParams() {
    TLockScope lock(InstanceLock);
    // The instance lock is held throughout; TEndProgramChange's destructor ends the program change
    // even if a ParamChanged call throws.
    BeginProgramChange();
    struct TEndProgramChange {
        TDSPBasePlugin* Plugin;
        ~TEndProgramChange() { Plugin->EndProgramChange(); }
    } end{this};
    for (int i = 0; i < NumParams; ++i)
        ParamChanged(i);
}

std::string TDSPBasePlugin::GetParamDisplay(int Index, double Value) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info)
        return "";
    return FormatParamValue(info->Kind, info->Max, info->Min, Value);
}

void TDSPBasePlugin::SetParamDefault(int Program, int Index) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info)
        return;
    TLockScope lock(InstanceLock);
    // A slot-held parameter is reset whatever Program is.
    if (info->NotInProgram) {
        StoreParamValue(Slots[std::size_t(Index)].Value, info->Default);
        return;
    }
    if (!IsProgramIndex(Program))
        return;
    auto& values = Programs[std::size_t(Program)].Values;
    if (std::size_t(Index) < values.size())
        StoreParamValue(values[std::size_t(Index)], info->Default);
}

void TDSPBasePlugin::ResetParam(int Index) {
    const TParamInfo* info = GetParamInfo(Index);
    if (!info)
        return;
    TLockScope lock(InstanceLock);
    // Goes through SetParamNormalized, so ParamChanged fires for the reset.
    SetParamNormalized(Index, info->Default);
}

void TDSPBasePlugin::ResetParamRange(int First, int Count) {
    TLockScope lock(InstanceLock);
    // The bounds are worked out in long long so First + Count cannot overflow int; indices outside
    // 0..NumParams-1 are skipped.
    for (long long i = First; i < (long long)First + Count; ++i)
        if (i >= 0 && i < NumParams)
            ResetParam(int(i));
}

void TDSPBasePlugin::ResetAllParams() {
    ResetParamRange(0, NumParams);
}

void TDSPBasePlugin::RandomizeParam(int Index, float Amount, float Centre) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double r = uniform(Random);
    // Uniform within Centre ± Amount, then clamped: Centre 0.5 with Amount 0.5 spans 0..1, while
    // Centre 0.9 with Amount 0.5 clamps the upper part to 1.
    const double v = double(Centre) + double(Amount) * (2.0 * r - 1.0);
    SetParamNormalized(Index, ClampNormalized(float(v)));
}

void TDSPBasePlugin::RandomizeParams(int First, int Count, float Amount, float Centre) {
    // Reseeded from the steady clock on each call; RandomizeParam on its own continues the current
    // sequence.
    Random.seed(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (long long i = First; i < (long long)First + Count; ++i)
        if (i >= 0 && i < NumParams)
            RandomizeParam(int(i), Amount, Centre);
}

bool TDSPBasePlugin::IsProgramIndex(long long Index) const {
    return Index >= 0 && Index < NumPrograms && Index < (long long)Programs.size();
}

void TDSPBasePlugin::SetProgram(int Index) {
    if (!IsProgramIndex(Index))
        return;
    CurProgram.store(Index);
    // Makes the next ApplyDeferred apply the new program's values.
    RefreshPending.store(true);
    // Inside a bulk update that holds the instance lock, every value is applied now; otherwise the
    // host is told and, with audio stopped, the values are applied between blocks.
    if (InBulkUpdate() && BulkHoldsLock) {
        ApplyAllParams();
        return;
    }
    PostMessage(kMessageProgramSelected);
    ApplyDeferredBetweenBlocks();
}

// Names are taken over by a block when a bank load arrived during the one before it, so the
// host's threads read and write them under the state lock, which the block only tries.
std::string TDSPBasePlugin::GetProgramName(int Index) const {
    if (!IsProgramIndex(Index))
        return {};
    // A load waiting for the next block holds the names the host stored last.
    const_cast<TDSPBasePlugin*>(this)->SettleWaitingLoad();
    TLockScope lock(StateMutex);
    return Programs[std::size_t(Index)].Name;
}

void TDSPBasePlugin::SetProgramName(int Index, std::string_view Name) {
    if (!IsProgramIndex(Index))
        return;
    std::string name(Name); // made before the lock
    TLockScope lock(StateMutex);
    // The swap moves the prepared string in under the lock without copying it.
    Programs[std::size_t(Index)].Name.swap(name);
}

void TDSPBasePlugin::NameBlankBank() {
    TLockScope lock(StateMutex); // a block may take over names of a load
    // A name that trims to nothing counts as blank; program 0 is named only when every name is
    // blank.
    const bool allBlank = std::ranges::all_of(Programs, [](const TDSPPluginProgram& Program) {
        return TrimBlanks(Program.Name).empty();
    });
    if (allBlank && !Programs.empty())
        Programs[0].Name = "Default";
}

bool TDSPBasePlugin::CopyProgram(int Target) {
    if (!IsProgramIndex(Target))
        return false;
    {
        TLockScope lock(StateMutex);
        // The source is the program selected now; copying a program onto itself is skipped, but
        // the program is still selected.
        const int source = CurProgram.load();
        if (IsProgramIndex(source) && source != Target) {
            // Value by value: getParameter reads the target's cells without the lock.
            auto& to = Programs[std::size_t(Target)].Values;
            const auto& from = Programs[std::size_t(source)].Values;
            for (std::size_t i = 0; i < std::min(to.size(), from.size()); ++i)
                StoreParamValue(to[i], LoadParamValue(from[i]));
            Programs[std::size_t(Target)].Name = Programs[std::size_t(source)].Name;
        }
    }
    // Selection happens after StateMutex has been released.
    SetProgram(Target);
    return true;
}

void TDSPBasePlugin::BeginBulkUpdate() {
    // Bulk updates of host threads follow one another; the audio thread never takes this.
    BulkMutex.lock();
    // Whether to take the instance lock is decided at the outermost level and kept for nested
    // calls: yes on the audio thread or while audio is stopped.
    if (BulkUpdateDepth.load() == 0)
        BulkHoldsLock = OnAudioThread() || !AudioRunning();
    if (BulkHoldsLock)
        Lock();
    ++BulkUpdateDepth;
}

void TDSPBasePlugin::EndBulkUpdate() {
    if (BulkUpdateDepth.load() <= 0)
        return; // unbalanced call: nothing is held by a bulk update
    --BulkUpdateDepth;
    if (BulkHoldsLock)
        Unlock();
    // Each End unlocks BulkMutex once, matching the one lock taken in its Begin.
    BulkMutex.unlock();
}

void TDSPBasePlugin::BeginProgramChange() {
    ++ProgramChangeDepth;
}

void TDSPBasePlugin::EndProgramChange() {
    if (ProgramChangeDepth.load() > 0)
        --ProgramChangeDepth;
}

void TDSPBasePlugin::MarkStarted() {
    // Only the first call, while Started is still false, asks for a refresh.
    if (!Started.exchange(true))
        RefreshPending.store(true);
}

void TDSPBasePlugin::ApplyDeferred() {
    // A load made while the previous block ran, changes written since, then a pending
    // program's values.
    ApplyWaitingLoad();
    ApplyPendingChanges();
    // On the audio thread, a true result from DeferRefresh skips ApplyRefresh for this call.
    if (RefreshPending.load() && OnAudioThread() && DeferRefresh())
        return;
    ApplyRefresh();
}

void TDSPBasePlugin::ApplyDeferredBetweenBlocks() {
    if (OnAudioThread() || AudioRunning())
        return; // the next block applies it at its start
    std::unique_lock lock(InstanceLock, std::try_to_lock);
    // Applies only when no one else holds the lock and no block is in progress.
    if (lock.owns_lock() && !Processing.load())
        ApplyDeferred();
}

void TDSPBasePlugin::BeginProcessBlock() {
    MarkStarted();
    Processing.store(true);
    BlockSinceResume.store(true);
    // Relaxed order is enough for a plain counter that no other data depends on.
    BlocksStarted.fetch_add(1, std::memory_order_relaxed);
    // Deferred work is applied before the host time is updated and before the block's audio is
    // processed.
    ApplyDeferred();
    UpdateHostTime();
}

void TDSPBasePlugin::EndProcessBlock() {
    Processing.store(false);
}

void TDSPBasePlugin::PostMessage(int Message) {
    // The message is handled at once, on the caller's thread.
    HandleMessage(Message);
}

void TDSPBasePlugin::HandleMessage(int /*Message*/) {}

void TDSPBasePlugin::BuildMenu(TMenuItem& Root, bool /*LeftButton*/) {
    TFrameworkMenu(*this).Build(Root);
}

void TDSPBasePlugin::BuildPresetFilesMenu(TMenuItem& Item) {
    TFrameworkMenu(*this).BuildPresetFiles(Item);
}

void TDSPBasePlugin::ShowHelp(const std::string& Topic) {
    OpenHelp(Topic);
}

void TDSPBasePlugin::ShowAbout() {
    UserInterface().ShowMessage(AboutText);
}

bool TDSPBasePlugin::VisitWebsite() {
    // There is no public site: the help pages the plug-in carries are its home page.
    if (WebAddress.empty())
        return OpenHelp({});
    // When the address cannot be opened, a message is shown and false is returned.
    if (OpenDocument(WebAddress))
        return true;
    UserInterface().ShowMessage("Could not start the web browser (xdg-open) for " + WebAddress +
                                ".");
    return false;
}

int TDSPBasePlugin::EditorZoom() const {
    return GlobalOptions().EditorZoom.load();
}

void TDSPBasePlugin::SetEditorZoom(int Percent) {
    SetGlobalEditorZoom(Percent);
}

} // namespace brindle
