#pragma once
// A VST 2.x host of our own: loads a plug-in library with dlopen, finds its entry symbol, gives it
// a host callback and drives the instance through its record, exactly as a DAW does.

#include "host/AEffect.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace brindle::cli {

// A failure to load or start a plug-in; what() is one line naming the file and the reason.
class THostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct THostOptions {
    // What the host answers to audioMasterVersion (0 makes a VST 2.x plug-in refuse to start).
    std::intptr_t HostVersion = 2400;
    float SampleRate = 44100.0f;
    std::int32_t BlockSize = 512;
};

class TPluginHost {
public:
    // Loads Path and creates one instance; throws THostError when the file is missing, is not a
    // loadable library, has no VST 2.x entry, or the entry answers no valid effect record.
    TPluginHost(const std::string& Path, const THostOptions& Options);
    // Closes the instance and unloads the library.
    ~TPluginHost();
    TPluginHost(const TPluginHost&) = delete;
    TPluginHost& operator=(const TPluginHost&) = delete;

    vst::AEffect& Effect() const { return *EffectRecord; }
    const std::string& EntryName() const { return Entry; }
    const std::string& Path() const { return LibraryPath; }

    std::intptr_t Dispatch(std::int32_t Opcode, std::int32_t Index = 0, std::intptr_t Value = 0,
                           void* Ptr = nullptr, float Opt = 0.0f);
    // A text answer of Opcode, read through a buffer far larger than the VST limits.
    std::string Text(std::int32_t Opcode, std::int32_t Index = 0);
    float GetParameter(std::int32_t Index);
    void SetParameter(std::int32_t Index, float Value);

    // Scanner start: effOpen. Session start: sample rate, block size, then resume.
    void Open();
    void StartSession();
    void StopSession();
    void ProcessReplacing(float** Inputs, float** Outputs, std::int32_t Frames);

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

    std::string LibraryPath;
    THostOptions Options;
    void* Library = nullptr;
    std::string Entry;
    vst::AEffect* EffectRecord = nullptr;
    bool SessionRunning = false;
    vst::VstTimeInfo Time{};
};

} // namespace brindle::cli
