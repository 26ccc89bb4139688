#pragma once
// Plug-in layer of the framework: identity defaults, attaching to the host (filling the effect
// record, building the parameter set, loading the default bank), the ten standard parameters,
// and the frame of every audio block (instance lock, suspend, block begin and end).

#include "framework/HostTime.h"
#include "host/VSTBase.h"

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

    void process(float** Inputs, float** Outputs, std::int32_t SampleFrames) override;
    void processReplacing(float** Inputs, float** Outputs, std::int32_t SampleFrames) override;

    const char* ClassName() const override { return "TDSPPLuginX"; }

    bool IsMuted() const { return Muted; }
    bool IsSoloed() const { return Soloed; }
    bool IsBypassed() const { return Bypassed; }
    // The transport the host reported at the start of the current block (nothing valid when it
    // did not answer).
    const THostTime& HostTime() const { return Transport; }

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
    // Builds the controller map an instance starts with.
    virtual void BuildDefaultControllerMap() {}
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
    // The delay from input to output the host compensates (initialDelay); a change after attach
    // tells the host to read the record again.
    void SetLatency(int Samples);

private:
    void FillBaseRecord();
    void BuildParamDescriptions();
    void RunBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames, bool Replacing);

    bool Muted = false;
    bool Soloed = false;
    bool Bypassed = false;
    bool MessageHookInstalled = false;
    THostTime Transport;
};

} // namespace brindle
