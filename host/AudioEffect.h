#pragma once
// First VST level of the plug-in object: the effect record it owns, the host callback, and the
// dispatcher for opcodes 0 to 24. Operations carry the VST method names; the defaults here are
// the neutral answers, the framework levels above override them.

#include "framework/BasePlugin.h"
#include "host/AEffect.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brindle {

// Longest text answered to the host; the terminating NUL follows.
inline constexpr std::size_t kHostTextLength = 24;

// Copies Text into a host buffer, cut to kHostTextLength characters and NUL-terminated. A null
// buffer is left alone.
void CopyHostText(char* Buffer, std::string_view Text);

class AudioEffect : public TDSPBasePlugin {
public:
    AudioEffect();
    ~AudioEffect() override;

    vst::AEffect* getAeffect() { return &Effect; }
    // The object behind a record handed out by getAeffect, or null for a foreign record.
    static AudioEffect* FromEffect(vst::AEffect* Effect);

    // Opcodes 0 to 24; every other opcode answers 0. Any host thread.
    virtual std::intptr_t dispatcher(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                     void* Ptr, float Opt);

    virtual void open() {}
    // Before destruction: closes the editor if it is open. Host's user-interface thread.
    virtual void close();
    virtual void setProgram(std::int32_t /*Program*/) {}
    virtual std::int32_t getProgram() { return 0; }
    virtual void setProgramName(const char* /*Name*/) {}
    virtual void getProgramName(char* Name) { CopyHostText(Name, ""); }
    virtual void getParameterLabel(std::int32_t /*Index*/, char* /*Label*/) {}
    virtual void getParameterDisplay(std::int32_t /*Index*/, char* /*Text*/) {}
    virtual void getParameterName(std::int32_t /*Index*/, char* /*Text*/) {}
    virtual float getVu() { return 0.0f; }
    // Rounds the rate and reconfigures the instance's DSP context when it changed.
    virtual void setSampleRate(float SampleRate);
    virtual void setBlockSize(std::int32_t Size) { BlockSize = Size; }
    // Suspend makes the block entries return at once; resume asks the host for MIDI again.
    // Any host thread, the audio thread included.
    virtual void suspend();
    virtual void resume();
    virtual bool editGetRect(vst::ERect** Rect);
    virtual bool editOpen(void* Window);
    virtual void editClose();
    // Delivers the postback records pending for the user-interface thread. User-interface
    // thread (hosts call it many times a second while the editor is open).
    virtual void editIdle();
    // The state for the host: a buffer owned by the object, valid until the next chunk call.
    virtual std::int32_t getChunk(void** Data, bool IsPreset);
    virtual std::int32_t setChunk(void* Data, std::int32_t ByteSize, bool IsPreset);

    // Parameter and audio entries. setParameter and getParameter: any host thread; the block
    // entries: the host's audio thread.
    virtual void setParameter(std::int32_t /*Index*/, float /*Value*/) {}
    virtual float getParameter(std::int32_t /*Index*/) { return 0.0f; }
    virtual void process(float** Inputs, float** Outputs, std::int32_t SampleFrames);
    virtual void processReplacing(float** Inputs, float** Outputs, std::int32_t SampleFrames);

    // Calls into the host; each is skipped (answering 0) when no callback is stored.
    std::intptr_t CallHost(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value, void* Ptr,
                           float Opt);
    void wantEvents(std::int32_t Filter);
    vst::VstTimeInfo* getTimeInfo(std::int32_t Filter);
    // Sets the parameter, then tells the host to record the change.
    void setParameterAutomated(std::int32_t Index, float Value);
    bool ioChanged();

    bool IsSuspended() const { return Suspended.load(); }
    bool IsEditorOpen() const { return EditorOpen; }
    bool HasSampleRate() const { return SampleRateSet; }
    std::int32_t GetBlockSize() const { return BlockSize; }
    std::int32_t GetMsRate() const { return MsRate; }
    vst::AudioMasterCallback GetAudioMaster() const { return audioMaster; }

protected:
    // Hands the instance's reconfigured DSP context to every DSP object it owns.
    virtual void SampleRateChanged() {}

    vst::AEffect Effect{};
    vst::AudioMasterCallback audioMaster = nullptr;
    std::int32_t BlockSize = 0;
    bool SampleRateSet = false;
    std::int32_t MsRate = 0; // sample rate div 1000
    std::vector<std::uint8_t> ChunkStream;
    vst::ERect EditRect{};
    bool EditorOpen = false;
    std::int32_t EditorWidth = 400;
    std::int32_t EditorHeight = 400;
    std::atomic<bool> Suspended{false};
};

} // namespace brindle
