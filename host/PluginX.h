#pragma once
// Plug-in layer of the framework: identity defaults, attaching to the host (filling the effect
// record, building the parameter set, loading the default bank), the ten standard parameters,
// and the frame of every audio block (instance lock, suspend, block begin and end).

#include "framework/HostTime.h"
#include "host/MidiControl.h"
#include "host/VSTBase.h"

#include <atomic>
#include <string>

namespace brindle {

// Message that asks the host to read the effect record again (signal routing changed).
inline constexpr int kMessageIOChanged = 2036;

// Plug-in kinds: an effect has two inputs; every other kind is an instrument without inputs.
inline constexpr int kPlugKindEffect = 2;
inline constexpr int kPlugKindInstrument = 4;

class TDSPPLuginX : public TDSPVSTBase {
public:
    TDSPPLuginX();
    ~TDSPPLuginX() override;

    // Stores the host callback and completes the record, the parameter set and the bank.
    // Called once, by the entry, right after construction.
    virtual void setAudioMaster(vst::AudioMasterCallback AudioMaster);

    void ParamChanged(int Index) override;
    void SetProgram(int Index) override;
    void HandleMessage(int Message) override;

    // Queues the list's MIDI events for the next block. The host's audio thread, before the
    // block they belong to (as hosts call it): the queue is the audio thread's alone, so this
    // takes no lock.
    std::int32_t processEvents(vst::VstEvents* Events) override;

    void process(float** Inputs, float** Outputs, std::int32_t SampleFrames) override;
    void processReplacing(float** Inputs, float** Outputs, std::int32_t SampleFrames) override;

    const char* ClassName() const override { return "TDSPPLuginX"; }

    bool IsMuted() const { return Muted.load(std::memory_order_relaxed); }
    // Blocks that found the instance lock taken by another thread and gave silence instead of
    // waiting for it.
    std::uint64_t SkippedBlockCount() const { return SkippedBlocks.load(); }
    bool IsSoloed() const { return Soloed.load(std::memory_order_relaxed); }
    bool IsBypassed() const { return Bypassed.load(std::memory_order_relaxed); }
    // The transport the host reported at the start of the current block (nothing valid when it
    // did not answer).
    const THostTime& HostTime() const { return Transport; }
    // MIDI control: the queue, the decoder and router, the controller map and state.
    TMidiControl& Midi() { return MidiControl; }
    const TMidiControl& Midi() const { return MidiControl; }
    // Hook after internal controller Number changed (by a controller message or a reset): the
    // derived value, then the combined factors with the volume, pan and tuning they feed. Audio
    // thread, or under the lock.
    virtual void InternalControllerChanged(int Channel, int Number);
    // Resets the MIDI controller state under the lock.
    void ResetAllControllers();
    // The reset-controller rule runs inside the program-change brackets.
    void BeginProgramChange() override;
    void EndProgramChange() override;
    // Clears the map and builds the default one.
    void ResetControllerMap();
    // Writes the controller numbers of the map's Parameter targets shown in slots into the
    // parameter slots. Thread of the map edit.
    void ShowControllerNumbers(const TParamCtrlMap& Map);
    void ClearFullRefreshPending() { ClearFullRefresh(); }

    // The first layer of the plug-in menu (PluginXMenu.cpp): with an editor, "Clear All Sub
    // Presets" and "Pick MIDI", then the framework's items. User-interface thread.
    void BuildMenu(TMenuItem& Root, bool LeftButton) override;
    // The action of the "Pick MIDI" items: nothing unless the editor window is open; tag 0
    // explains, any other tag becomes LearnKind and arms the editor's learn click.
    void ArmLearn(TMenuItem& Item);
    // The parameter details window of one parameter (shown by the editor layer).
    virtual void ShowParameterDetails(int /*Index*/) {}
    // Whether the editor window is open, and arming its learn click.
    virtual bool EditorWindowOpen() const { return false; }
    // The file descriptor that becomes readable when the open editor window has events for
    // effEditIdle; -1 without a window. User-interface thread.
    virtual int EditorEventFd() const { return -1; }
    virtual void SetLearnArmed(bool /*Armed*/) {}
    // The kind of MIDI learn armed from "Pick MIDI": 176 controller, 20 RPN, 21 NRPN, 1 the
    // parameter details; read by the learn click.
    std::uint8_t LearnKind = 0;

    // Voice and pitch hooks of the router; this plug-in has no voices, so they do nothing.
    virtual void NoteOn(int /*Channel*/, int /*Key*/, int /*Velocity*/);
    virtual void NoteOff(int /*Channel*/, int /*Key*/, int /*Velocity*/);
    virtual void ResetVoices(int /*Channel*/) {}
    virtual void KeyPressureChanged(int /*Key*/) {}
    virtual void PitchBendChanged() {}
    virtual void TuningChanged() {}

    // Identity: the plug-in kind, the stereo output pairs, the editor panel.
    int PlugKind = kPlugKindInstrument;
    int StereoOutputPairs = 1;
    bool HasEditorPanel = false;
    // The maker's web site, shown after the description.
    std::string WebSite;

protected:
    // Registers the plug-in's own descriptors after the standard ones (indices 10 and up). Runs
    // for the first instance of the class only: the descriptors are shared.
    virtual void RegisterParams() {}
    // The shared descriptors are complete; every instance passes here.
    virtual void ParamsRegistered() {}
    // Places the parameters' editor controls into the descriptors.
    virtual void RegisterEditorLayout() {}
    // Defines the instance's sub-preset groups and their member parameters.
    virtual void RegisterSubPresetGroups() {}
    // Adds the default targets to a cleared controller map; a plug-in adds its own after them.
    virtual void BuildDefaultControllerMap(TParamCtrlMap& Map);
    // Sizes the input and output rings for the record's channel counts.
    virtual void AllocateRings(int /*Inputs*/, int /*Outputs*/) {}
    // Marks the instance's stereo input channel as carrying audio.
    virtual void MarkInputAudio() {}
    // Volume or pan changed: recompute the output gains.
    virtual void VolumePanChanged() {}
    // The audio of one host block, inside the lock and the block brackets. The base produces
    // silence. Audio thread.
    virtual void ProcessBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                              bool Replacing);

    void UpdateHostTime() override;
    // The controller map inside the bank chunk: written from the map, parsed on the caller's
    // thread and applied with the rest of the chunk.
    void WriteControllerMapBlock(TByteWriter& Stream) const override;
    std::function<void()> ReadControllerMapBlock(TByteReader& Stream) override;
    void BuildFullControllerMap() override;
    // The delay from input to output the host compensates (initialDelay); a change after attach
    // tells the host to read the record again.
    void SetLatency(int Samples);

private:
    void FillBaseRecord();
    void BuildParamDescriptions();
    void RunBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames, bool Replacing);
    // A block that found the lock taken: silence, its MIDI dropped, counted.
    void SkipBlock(float** Outputs, std::int32_t SampleFrames, bool Replacing);

    // Set where the parameters are applied; SetProgram reads Muted on host threads.
    std::atomic<bool> Muted{false};
    std::atomic<std::uint64_t> SkippedBlocks{0};
    std::atomic<bool> Soloed{false};
    std::atomic<bool> Bypassed{false};
    bool MessageHookInstalled = false;
    THostTime Transport;
    TMidiControl MidiControl{*this};
};

} // namespace brindle
