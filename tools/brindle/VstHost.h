#pragma once
// A VST 2.x host of our own: loads a plug-in library with dlopen, finds its entry symbol, gives it
// a host callback and drives the instance through its record, exactly as a DAW does.

#include "host/AEffect.h"
#include "host/VstEventList.h"
#include "tools/brindle/PluginHost.h"

#include <cstdint>
#include <functional>
#include <string>

namespace brindle::cli {

class TVstHost : public TPluginHost {
public:
    // Loads Path and creates one instance; throws THostError when the file is missing, is not a
    // loadable library, has no VST 2.x entry, or the entry answers no valid effect record.
    TVstHost(const std::string& Path, const THostOptions& Options);
    // Closes the instance and unloads the library.
    ~TVstHost() override;
    TVstHost(const TVstHost&) = delete;
    TVstHost& operator=(const TVstHost&) = delete;

    vst::AEffect& Effect() const { return *EffectRecord; }
    const std::string& EntryName() const { return Entry; }

    std::intptr_t Dispatch(std::int32_t Opcode, std::int32_t Index = 0, std::intptr_t Value = 0,
                           void* Ptr = nullptr, float Opt = 0.0f);
    // A text answer of Opcode, read through a buffer far larger than the VST limits.
    std::string Text(std::int32_t Opcode, std::int32_t Index = 0);

    // Scanner start: effOpen. Session start: sample rate, block size, then resume.
    const char* FormatName() const override { return "VST 2.x"; }
    void Open() override;
    void StartSession() override;
    void StopSession() override;
    // The MIDI queued since the last block goes first, through effProcessEvents.
    void Process(float** Inputs, float** Outputs, std::int32_t Frames) override;
    void ProcessReplacing(float** Inputs, float** Outputs, std::int32_t Frames);
    int OutputCount() override { return EffectRecord->numOutputs; }
    int Latency() override { return EffectRecord->initialDelay; }
    void SetTempo(double Tempo) override { Time.tempo = Tempo; }
    void QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) override;

    // Parameter positions are the VST indices.
    bool IsBrindle() override;
    int ParamCount() override { return EffectRecord->numParams; }
    int ParamNumber(int Position) override { return Position; }
    std::string ParamName(int Position) override { return Text(vst::effGetParamName, Position); }
    std::string ParamDisplay(int Position) override {
        return Text(vst::effGetParamDisplay, Position);
    }
    float GetParameter(int Position) override;
    void SetParameter(int Position, float Value) override;

    // The bank chunk (effGetChunk with index 0) and effSetChunk.
    std::vector<std::uint8_t> SaveState() override;
    void LoadState(const std::vector<std::uint8_t>& State) override;
    std::vector<std::pair<std::string, std::string>> Identity() override;

    // The time information handed to the plug-in when it asks.
    vst::VstTimeInfo& TimeInfo() { return Time; }

    // Answers the plug-in's other calls (edits, window size), when set; they answer 0 without.
    std::function<std::intptr_t(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                float Opt)>
        OnCall;

private:
    static std::intptr_t AudioMaster(vst::AEffect* Effect, std::int32_t Opcode, std::int32_t Index,
                                     std::intptr_t Value, void* Ptr, float Opt);
    void* FindEntry();
    void Unload();

    THostOptions Options;
    void* Library = nullptr;
    std::string Entry;
    vst::AEffect* EffectRecord = nullptr;
    bool SessionRunning = false;
    vst::VstTimeInfo Time{};
    TVstEventList PendingMidi;
};

} // namespace brindle::cli
