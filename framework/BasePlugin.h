#pragma once
// Framework base of every plug-in instance: the parameter set (shared descriptors, per-instance
// slots, the bank of programs), every path through which values are read and written, program
// selection with its deferred full refresh, and the bulk updates under the instance lock.
//
// Every value is held normalised in 0..1; writes clamp. Every write ends in ParamChanged: at once
// when the writer can take the instance lock without waiting, else at the start of the next
// audio block (a writer never waits for a block to end).

#include "dsp/DSPControl.h"
#include "framework/ByteStream.h"
#include "framework/LoadReport.h"
#include "framework/MenuItem.h"
#include "framework/ParamChangeQueue.h"
#include "framework/ParamInfo.h"
#include "framework/PresetFiles.h"
#include "framework/Settings.h"
#include "framework/SubPresets.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Parameter values are read by every thread while a writer may store them: every access to a
// slot's or a program's value is one whole relaxed 32-bit load or store.
inline float LoadParamValue(const float& Cell) {
    return std::atomic_ref<float>(const_cast<float&>(Cell)).load(std::memory_order_relaxed);
}
inline void StoreParamValue(float& Cell, float Value) {
    std::atomic_ref<float>(Cell).store(Value, std::memory_order_relaxed);
}

// Message the framework posts to itself when a program was selected outside a bulk update.
inline constexpr int kMessageProgramSelected = 1000;

class TDSPBasePlugin : public TDSPBaseControl {
public:
    static constexpr int kDefaultNumPrograms = 128;

    TDSPBasePlugin();
    ~TDSPBasePlugin() override;

    // Registration, called by the constructor chain and at attach, in this order.
    void SetNumParams(int Count);
    // Stores the four characters, sets UniqueID (C1 in the most significant byte) and recomputes
    // the descriptor store key.
    void SetUniqueID(char C1, char C2, char C3, char C4);
    // Count > 0 acquires (or resizes) this class's shared descriptor array and sizes the slots;
    // Count 0 releases it.
    void AllocParamInfos(int Count);
    TParamInfo* GetParamInfo(int Index);
    const TParamInfo* GetParamInfo(int Index) const;
    int ParamInfoCount() const;
    // A copy of parameter Index's slot (controller numbers shown for it); a blank slot when the
    // index is out of range.
    TParamSlot GetParamSlot(int Index) const;
    const std::string& ParamsInfoKey() const { return InfoKey; }
    // Clears every descriptor (no editor placement, in programs, step 1) and every slot's
    // controller numbers and control reference, before registration.
    void ClearParamInfos();
    // Every slot's controller numbers and control reference cleared; the descriptors untouched.
    void ClearParamSlots();
    // Runs Register once per shared descriptor array: the first instance of a class fills it,
    // later instances find it complete and leave it alone, so host threads reading another
    // instance's names never see a descriptor being rewritten.
    void RegisterParamInfosOnce(const std::function<void()>& Register);
    // Every slot's value becomes its descriptor's default.
    void CopyDefaultsToSlots();
    // Sizes the bank to NumPrograms programs of NumParams values, each a copy of the slot values.
    void InitPrograms(bool ClearNames);

    // Value access. Any thread: host threads, the audio thread and the user-interface thread.
    float GetParamNormalized(int Index) const;
    void SetParamNormalized(int Index, float Value);
    double GetParamReal(int Index) const;
    // GetParamReal of the Count parameters from First on, into Out, all of them from the program
    // current when the call starts: for a reader of many parameters per block.
    void GetParamReals(int First, int Count, double* Out) const;
    int GetParamInt(int Index) const;
    void SetParamReal(int Index, double Value);
    std::int16_t GetParamKind(int Index) const;
    // Hook run after every write, under the instance lock: on the writer's thread, or on the
    // audio thread at the next block start when a block was running.
    virtual void ParamChanged(int Index);
    // ParamChanged for every parameter inside the program-change brackets and under the lock.
    void ApplyAllParams();
    // What waits for the next block (a load, queued changes, a program's or a load's values)
    // applied now when no block runs and the lock is free, so the rack and the editor follow a
    // host that has not started audio (or never will). Host and user-interface threads; nothing
    // on the audio thread, whose next block applies it.
    void ApplyDeferredBetweenBlocks();
    // Display text of parameter Index for a real value. Thread of the caller.
    virtual std::string GetParamDisplay(int Index, double Value);

    // Defaults and random values.
    void SetParamDefault(int Program, int Index);
    void ResetParam(int Index);
    void ResetParamRange(int First, int Count);
    void ResetAllParams();
    void RandomizeParam(int Index, float Amount, float Centre);
    void RandomizeParams(int First, int Count, float Amount, float Centre);

    // Programs.
    int GetCurrentProgram() const { return CurProgram.load(); }
    bool IsProgramIndex(long long Index) const;
    // Selects a program: the index changes at once, the engine receives its values at once
    // when no block runs, else at the next audio block. An index outside the bank is ignored.
    // Host threads and the audio thread (program-change messages).
    virtual void SetProgram(int Index);
    std::string GetProgramName(int Index) const;
    void SetProgramName(int Index, std::string_view Name);
    // Copies the current program's values and name into Target and selects it.
    bool CopyProgram(int Target);
    int ProgramCount() const { return int(Programs.size()); }

    // State chunk (StateChunk.cpp). The program form when ProgramOnly, the bank form
    // otherwise; answers the bytes written. Writing holds the lock (between blocks, as a block
    // may be applying a load's names). Reading parses everything
    // first, reports its messages (LoadReport), then applies what it read under the lock and marks
    // every parameter for a refresh at the next block; no parameter hook runs. Host threads.
    //
    // A load never waits for a running block: when a block holds the lock, the values (atomic
    // cells), the controller map and the sub-presets are stored at once, and the rest (program
    // names, options, the engine's block, the refresh) waits, prepared, for the start of the
    // next block, which applies it without allocating (names are swapped in) and hands the
    // spent memory back to be freed off the audio thread.
    static constexpr std::int16_t kChunkVersion = 28;
    virtual std::int32_t WriteChunk(std::vector<std::uint8_t>& Stream, bool ProgramOnly);
    virtual void ReadChunk(std::span<const std::uint8_t> Data, bool ProgramOnly);
    // Where a read's messages and questions go: asked and shown at once for a load the user
    // started, kept as notices for a load the host started (TLoadReport::TUnattended).
    TLoadReport& LoadReport() { return Report; }
    // Whether Data starts as this plug-in's bank chunk (its magic and a version): what a bank
    // read needs to take it as its own, so a host can refuse anything else. Any thread.
    static bool IsBankChunk(std::span<const std::uint8_t> Data);
    void WriteProgramBlock(int Index, TByteWriter& Stream) const;
    // The name program Index takes from a load still waiting for a block, when one is waiting;
    // a preset file's own name then stays the program's. Host threads.
    void RenameWaitingLoad(int Index, const std::string& Name);
    // A loaded value (already within 0..1) into program Program and, for a NotInProgram
    // parameter, into its slot; no hook runs. Under the lock.
    void StoreLoadedValue(int Program, int Index, float Value);

    // Preset files (framework/PresetFiles.h): these operations hand over to the instance's
    // TPresetFiles, which holds the random-preset position and the container formats.
    void LoadBankFile(const std::string& Path) { Files.LoadBankFile(Path); }
    void LoadBankStream(std::span<const std::uint8_t> Data) { Files.LoadBankStream(Data); }
    void SaveBankFile(const std::string& Path) { Files.SaveBankFile(Path); }
    void LoadPresetFile(const std::string& Path) { Files.LoadPresetFile(Path); }
    void SavePresetFile(const std::string& Path) { Files.SavePresetFile(Path); }
    void ImportOldBank(const std::string& Path) { Files.ImportOldBank(Path); }
    // The bank an instance starts with: the one named in the settings file, else the factory
    // bank.
    virtual void LoadDefaultBank() { Files.LoadDefaultBank(FactoryBank()); }
    void LoadRandomPreset(int Direction) { Files.LoadRandomPreset(Direction); }
    TPresetFiles& PresetFiles() { return Files; }
    // When every program's name is blank, program 0 is named "Default" (as a saved bank is).
    void NameBlankBank();

    // The plug-in menu. Built anew at each opening: every layer appends its items to Root
    // (after a separator when Root already holds some) and calls the layer below as its order
    // requires; this layer's items come from TFrameworkMenu (framework/FrameworkMenu.h), the
    // commands behind its preset-file items from TPresetCommands. LeftButton tells which mouse
    // button opened it. User-interface thread.
    virtual void BuildMenu(TMenuItem& Root, bool LeftButton);
    void BuildPresetFilesMenu(TMenuItem& Item);
    // Opens the help pages at their contents (Topic empty) or at a topic page (a file name of
    // the help folder; ".html" is added when it has no extension). The pages the library
    // carries are written into the help folder first where one is missing or out of date.
    void ShowHelp(const std::string& Topic = {});
    virtual void ShowAbout();
    // Answers whether the browser (or the help viewer) started.
    virtual bool VisitWebsite();
    // Windows the editor layer shows; nothing without an editor.
    virtual void ShowControllers() {}
    virtual void ShowQuickHelp() {}
    // Editor zoom in percent (100, 150 or 200), global for every editor and kept in the settings
    // file. The menu's "Zoom" items call these; open editors follow at their next idle.
    virtual int EditorZoom() const;
    virtual void SetEditorZoom(int Percent);
    // A per-instance or global option changed through the menu: the editor follows it.
    virtual void OptionsChanged() {}
    // The current program's name or the bank changed through a command.
    virtual void NotifyEditor() {}
    // The web site address "Visit Website..." opens; empty: there is no public site, and the
    // built-in help's home page opens instead.
    std::string WebAddress;

    // The instance lock (recursive): the whole audio block, bulk updates, parameter application
    // and sample-rate changes of this instance hold it; other instances never wait on it.
    void Lock() { InstanceLock.lock(); }
    void Unlock() { InstanceLock.unlock(); }
    bool TryLock() { return InstanceLock.try_lock(); }
    std::recursive_mutex& LockObject() { return InstanceLock; }
    // The state lock: program names and what a load hands to the next block (names, options,
    // the engine's block). Host threads take it; the audio thread only tries it, and leaves a
    // load it cannot take to the next block. Never held while taking the instance lock.
    std::recursive_mutex& StateObject() const { return StateMutex; }
    // A bulk update (a bank, a preset, defaults): between blocks under the instance lock, every
    // change applied at once; while audio runs without it, every change left to the next block,
    // which applies them together. Host threads' bulk updates never overlap.
    void BeginBulkUpdate();
    void EndBulkUpdate();
    bool InBulkUpdate() const { return BulkUpdateDepth.load() > 0; }
    virtual void BeginProgramChange();
    virtual void EndProgramChange();
    bool ProgramChangeInProgress() const { return ProgramChangeDepth.load() > 0; }

    // The first audio block ever marks every parameter for a refresh. Audio thread.
    void MarkStarted();
    // Start and end of every audio block. Audio thread.
    void BeginProcessBlock();
    void EndProcessBlock();
    bool HasStarted() const { return Started.load(); }
    bool IsProcessing() const { return Processing.load(); }
    // Whether audio runs: a block runs, or the host has resumed the instance and a block has
    // run since. While it runs, host threads leave every change of the engine to the next block
    // (queued, never applied under the lock), so the audio thread does not find the lock taken
    // by them. Any thread.
    bool AudioRunning() const {
        return Processing.load() || (Resumed.load() && BlockSinceResume.load());
    }
    // The host resumed (effMainsChanged 1) or suspended (0) the instance.
    void AudioResumed() {
        BlockSinceResume.store(false);
        Resumed.store(true);
    }
    void AudioStopped() { Resumed.store(false); }
    bool FullRefreshPending() const { return RefreshPending.load(); }
    // Off the audio thread: the instance prepares what a block may need (memory for member
    // exchanges) and frees what blocks put aside. Runs beside a block; never waits for one.
    void UpkeepOffAudio();
    // Serialises upkeep with what re-makes the objects upkeep walks (rate changes, effect
    // resets). Taken after the instance lock when both are held; the audio thread never takes it.
    std::recursive_mutex& UpkeepObject() { return UpkeepLock; }
    void MarkFullRefresh() { RefreshPending.store(true); }

    // Messages to the instance's own handler (message 1000 after a deferred program change).
    // Until the postback channel carries them to the user-interface thread they are handled
    // at once, on the posting thread.
    virtual void PostMessage(int Message);
    virtual void HandleMessage(int Message);

    // Name of the concrete class, part of the descriptor store key.
    virtual const char* ClassName() const { return "TDSPBasePlugin"; }

    // Identity and texts shown to the host and the user.
    std::string PluginName;
    std::string Title;
    std::string Description;
    std::string VendorName;
    std::string AboutText = "Tovera Plugin.";
    std::string BankName = "Default Bank";
    std::int32_t FxVersion = 0;
    std::int32_t UniqueID = 0;
    std::array<char, 4> UniqueIDChars{};
    bool ProgramsAreChunks = true;
    // The four options kept per instance in the bank chunk.
    TInstanceOptions Options;
    // The sub-preset groups the plug-in defines, with their lists.
    TSubPresetGroups SubPresets{*this};

    int NumParams = 0;
    int NumPrograms = kDefaultNumPrograms;

protected:
    // The work of UpkeepOffAudio, under the upkeep lock (not the instance lock).
    virtual void Upkeep() {}
    // The blocks of the bank chunk that belong to other layers. Each reader only parses and
    // answers the work that applies what it read (run later under the lock), or nothing.
    //
    // Controller map block ("PcMp"): the one place where the map is written and read. Until
    // the controller map exists, an empty block is written and a stored block is skipped.
    // The reader leaves the position unchanged when the block does not start with "PcMp".
    virtual void WriteControllerMapBlock(TByteWriter& Stream) const;
    virtual std::function<void()> ReadControllerMapBlock(TByteReader& Stream);
    // Every controller mapped as older versions did ("Map as it was").
    virtual void BuildFullControllerMap() {}
    // The engine's own block at the end of the bank form.
    virtual void WriteEngineBlock(TByteWriter& /*Stream*/) const {}
    virtual std::function<void()> ReadEngineBlock(TByteReader& /*Stream*/) { return {}; }
    // Program Index was read from a block of Version. Under the lock.
    virtual void ProgramLoaded(int /*Index*/, int /*Version*/) {}
    // The factory bank carried by the library, or nothing.
    virtual std::span<const std::uint8_t> FactoryBank() const { return {}; }

    // Start of a block: the host time information and tempo. Audio thread.
    virtual void UpdateHostTime() {}

    // Program selection building blocks for overrides of SetProgram.
    void StoreProgramIndex(int Index) { CurProgram.store(Index); }
    void ClearFullRefresh() { RefreshPending.store(false); }

    std::vector<TParamSlot> Slots;
    TDSPPluginPrograms Programs;

    // Whether a block should leave a pending refresh (a program change, a load) for later in
    // the block, where ApplyRefresh applies it: the engine fades its output out first.
    // Asked on the audio thread at a block's start only; false here.
    virtual bool DeferRefresh() { return false; }
    // A pending refresh applied now. Under the lock.
    void ApplyRefresh() {
        if (RefreshPending.exchange(false))
            ApplyAllParams();
    }

private:
    struct TLoadedState;
    // ReadChunk's steps: the program form or the bank form parsed (nothing when there is nothing
    // to load), then the parsed load applied, now or at the next block.
    std::unique_ptr<TLoadedState> ParseProgramChunk(std::span<const std::uint8_t> Data);
    std::unique_ptr<TLoadedState> ParseBankChunk(std::span<const std::uint8_t> Data);
    void ApplyLoad(std::unique_ptr<TLoadedState> State);
    // The two parts of a parsed chunk: ApplyLoadedBeside needs no instance lock, so it may run
    // beside a block; ApplyLoadedAtBlock runs under the lock, at a block's start when a block
    // was running, and neither allocates nor frees. Between blocks both run at once.
    void ApplyLoadedBeside(TLoadedState& State);
    void ApplyLoadedAtBlock(TLoadedState& State) noexcept;
    // The loads waiting for the next block, applied now, oldest first. Under the instance lock.
    void ApplyWaitingLoad() noexcept;
    // A host thread reading the state (a save, program names) while loads wait for the next
    // block: waits for that block (briefly), or applies them itself when none comes.
    void SettleWaitingLoad();
    // Adds a parsed load (its beside part applied) to the loads waiting for the next block.
    // Under the load lock.
    void QueueLoad(TLoadedState* State) noexcept;
    // The waiting load, the queued changes and a pending refresh, in that order; the refresh
    // waits while DeferRefresh asks it to. Under the lock.
    void ApplyDeferred();
    // Puts a load (applied or superseded) on the list of loads to free off the audio thread.
    void RetireLoad(TLoadedState* State) noexcept;
    // Frees the loads blocks have applied. Off the audio thread.
    void FreeAppliedLoads() noexcept;
    // Frees every load, applied or not (the instance goes).
    void DiscardLoads() noexcept;

    // ParamChanged now, after any changes still waiting, when the lock is free or already ours;
    // otherwise the index waits for the next block.
    void DeliverChange(int Index);
    // Applies the waiting changes, oldest first. Under the instance lock.
    void ApplyPendingChanges();
    bool ValidIndex(int Index) const;
    // Where parameter Index's value lives: its slot or the current program; null when nowhere.
    float* ValueCell(int Index);
    const float* ValueCell(int Index) const;
    void RecomputeKey();
    void ReleaseParamInfos();

    mutable std::recursive_mutex InstanceLock;
    mutable std::recursive_mutex StateMutex;
    std::recursive_mutex UpkeepLock;
    TParamChangeQueue PendingChanges;
    bool Draining = false; // ApplyPendingChanges is running (under the instance lock)
    TParamsInfoManager::TEntry* InfoEntry = nullptr;
    std::string InfoKey;
    std::atomic<int> CurProgram{0};
    std::atomic<bool> RefreshPending{false};
    std::atomic<bool> Started{false};
    std::atomic<bool> Processing{false};
    std::atomic<bool> Resumed{false}, BlockSinceResume{false};
    std::atomic<std::uint64_t> BlocksStarted{0}; // blocks begun since the instance was made
    std::atomic<int> BulkUpdateDepth{0};
    std::recursive_mutex BulkMutex;
    std::atomic<bool> BulkHoldsLock{true}; // the outermost bulk update took the instance lock
    std::atomic<int> ProgramChangeDepth{0};
    std::mt19937 Random;
    // Chunk loads: one at a time (never taken by the audio thread); the load waiting for the
    // next block, newest first; the loads blocks have applied, waiting to be freed; both lists
    // linked through Next.
    std::mutex LoadMutex;
    std::atomic<TLoadedState*> WaitingLoad{nullptr};
    std::atomic<TLoadedState*> AppliedLoads{nullptr};
    TPresetFiles Files{*this};
    TLoadReport Report{&PluginName};
};

} // namespace brindle
