#include "host/AudioEffect.h"

#include "framework/PostBack.h"
#include "host/EntryPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace brindle {

namespace {

// Sample rates are kept within 1 kHz (one sample per millisecond block) and 1 MHz; anything
// below 1 Hz, or not a number, is the default rate.
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1000000.0;

int RoundSampleRate(float rate) {
    if (!(rate >= 1.0f))
        return int(kDefaultSampleRate);
    const double rounded = RoundHalfEven(std::min(double(rate), kMaxSampleRate));
    return int(std::max(rounded, kMinSampleRate));
}

} // namespace

void CopyHostText(char* Buffer, std::string_view Text) {
    if (!Buffer)
        return;
    const std::size_t length = std::min(Text.size(), kHostTextLength);
    std::memcpy(Buffer, Text.data(), length);
    Buffer[length] = '\0';
}

AudioEffect::AudioEffect() {
    Effect.magic = vst::kEffectMagic;
    Effect.object = static_cast<AudioEffect*>(this);
}

AudioEffect::~AudioEffect() {
    Effect.object = nullptr;
    Effect.magic = 0;
}

AudioEffect* AudioEffect::FromEffect(vst::AEffect* Effect) {
    if (!Effect || Effect->magic != vst::kEffectMagic)
        return nullptr;
    return static_cast<AudioEffect*>(Effect->object);
}

std::intptr_t AudioEffect::dispatcher(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                      void* Ptr, float Opt) {
    // Calls that come from the host's user-interface or session threads also prepare what the
    // next blocks may need and free what earlier blocks put aside (changes made inside blocks,
    // by MIDI controllers, use up what was prepared: a host's idle calls and resume refill it).
    switch (Opcode) {
    case vst::effMainsChanged:
    case vst::effIdle:
    case vst::effSetProgram:
    case vst::effGetChunk:
    case vst::effSetChunk:
    case vst::effSetSampleRate:
    case vst::effSetBlockSize:
    case vst::effEditIdle:
        UpkeepOffAudio();
        break;
    default:
        break;
    }
    switch (Opcode) {
    case vst::effOpen:
        open();
        return 0;
    case vst::effClose:
        close();
        return 0;
    case vst::effSetProgram:
        if (IsProgramIndex(Value))
            setProgram(std::int32_t(Value));
        return 0;
    case vst::effGetProgram:
        return getProgram();
    case vst::effSetProgramName:
        if (Ptr)
            setProgramName(static_cast<const char*>(Ptr));
        return 0;
    case vst::effGetProgramName:
        getProgramName(static_cast<char*>(Ptr));
        return 0;
    case vst::effGetParamLabel:
        getParameterLabel(Index, static_cast<char*>(Ptr));
        return 0;
    case vst::effGetParamDisplay:
        getParameterDisplay(Index, static_cast<char*>(Ptr));
        return 0;
    case vst::effGetParamName:
        getParameterName(Index, static_cast<char*>(Ptr));
        return 0;
    case vst::effGetVu:
        return std::intptr_t(RoundHalfEven(double(getVu()) * 32767.0));
    case vst::effSetSampleRate:
        setSampleRate(Opt);
        return 0;
    case vst::effSetBlockSize:
        setBlockSize(std::int32_t(Value));
        return 0;
    case vst::effMainsChanged:
        if (Value == 0)
            suspend();
        else
            resume();
        return 0;
    case vst::effEditGetRect:
        return editGetRect(static_cast<vst::ERect**>(Ptr)) ? 1 : 0;
    case vst::effEditOpen:
        return editOpen(Ptr) ? 1 : 0;
    case vst::effEditClose:
        editClose();
        return 0;
    case vst::effEditIdle:
        editIdle();
        return 0;
    case vst::effIdentify:
        return vst::FourCC('N', 'v', 'E', 'f');
    case vst::effGetChunk:
        return getChunk(static_cast<void**>(Ptr), Index != 0);
    case vst::effSetChunk:
        return setChunk(Ptr, std::int32_t(Value), Index != 0);
    default:
        return 0;
    }
}

void AudioEffect::editIdle() {
    TPostBack::Deliver();
}

void AudioEffect::close() {
    if (EditorOpen)
        editClose();
}

void AudioEffect::setSampleRate(float SampleRate) {
    const int rate = RoundSampleRate(SampleRate);
    // The rate record and everything sized from it change between blocks, never under one.
    std::lock_guard lock(LockObject());
    std::lock_guard upkeep(UpkeepObject());
    if (!SampleRateSet || rate != RateInfo->SampleRate) {
        // The context's block is one millisecond of the new rate.
        TDSPBaseControl::SetSampleRate(rate, -1);
        MsRate = RateInfo->MsLength;
        SampleRateChanged();
    }
    SampleRateSet = true;
}

void AudioEffect::suspend() {
    Suspended.store(true);
    AudioStopped();
}

void AudioEffect::resume() {
    Suspended.store(false);
    AudioResumed();
    wantEvents(1);
}

bool AudioEffect::editGetRect(vst::ERect** Rect) {
    EditRect.top = 0;
    EditRect.left = 0;
    EditRect.bottom = std::int16_t(EditorOpen ? EditorHeight : 400);
    EditRect.right = std::int16_t(EditorOpen ? EditorWidth : 400);
    if (Rect)
        *Rect = &EditRect;
    return true;
}

bool AudioEffect::editOpen(void* /*Window*/) {
    EditorOpen = true;
    return true;
}

void AudioEffect::editClose() {
    EditorOpen = false;
}

std::int32_t AudioEffect::getChunk(void** Data, bool IsPreset) {
    // A fresh stream each time; the previous one is released only now, so the address handed
    // out last stays valid until this call.
    std::vector<std::uint8_t> stream;
    const std::int32_t written = WriteChunk(stream, IsPreset);
    ChunkStream = std::move(stream);
    if (Data)
        *Data = ChunkStream.empty() ? nullptr : ChunkStream.data();
    return std::clamp<std::int32_t>(written, 0, std::int32_t(ChunkStream.size()));
}

std::int32_t AudioEffect::setChunk(void* Data, std::int32_t ByteSize, bool IsPreset) {
    if (!Data || ByteSize < 0) {
        ChunkStream.clear();
        return 0; // nothing readable was handed over
    }
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    ChunkStream.assign(bytes, bytes + ByteSize);
    // The host waits for its load on a thread of its choosing: nothing may ask the user.
    const TLoadReport::TUnattended unattended;
    ReadChunk(ChunkStream, IsPreset);
    ChunkStream.clear();
    ChunkStream.shrink_to_fit();
    return ByteSize;
}

void AudioEffect::process(float** /*Inputs*/, float** /*Outputs*/, std::int32_t /*Frames*/) {}

void AudioEffect::processReplacing(float** /*Inputs*/, float** Outputs, std::int32_t SampleFrames) {
    if (!Outputs || SampleFrames <= 0)
        return;
    for (std::int32_t channel = 0; channel < Effect.numOutputs; ++channel)
        if (Outputs[channel])
            std::fill_n(Outputs[channel], SampleFrames, 0.0f);
}

std::intptr_t AudioEffect::CallHost(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                    void* Ptr, float Opt) {
    if (!audioMaster)
        return 0;
    return audioMaster(&Effect, Opcode, Index, Value, Ptr, Opt);
}

void AudioEffect::wantEvents(std::int32_t Filter) {
    CallHost(vst::audioMasterWantMidi, 0, Filter, nullptr, 0.0f);
}

vst::VstTimeInfo* AudioEffect::getTimeInfo(std::int32_t Filter) {
    return reinterpret_cast<vst::VstTimeInfo*>(
        CallHost(vst::audioMasterGetTime, 0, Filter, nullptr, 0.0f));
}

void AudioEffect::setParameterAutomated(std::int32_t Index, float Value) {
    setParameter(Index, Value);
    CallHost(vst::audioMasterAutomate, Index, 0, nullptr, Value);
}

bool AudioEffect::ioChanged() {
    return CallHost(vst::audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}

} // namespace brindle
