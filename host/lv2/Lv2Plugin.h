#pragma once
// The LV2 face of one plug-in instance: a thin adapter that translates the LV2 descriptor's
// calls, its ports and the state interface into the engine's own calls (the same ones the VST
// 2.x entry makes), so every format shares one engine, one state chunk, one MIDI decoder and one
// editor.
//
// Threads: instantiate, activate, deactivate, cleanup and restore run on the host's main thread
// (never beside run); run on its audio thread; save on the main thread, possibly beside run.
// The editor's calls (TLv2Editor) run on the host's user-interface thread; the engine's edits
// reach it through the edit ring below, whatever thread makes them.

#include "host/PluginX.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace brindle {

// The data of the host's feature Uri among Features, or none.
const void* FeatureData(const LV2_Feature* const* Features, const char* Uri);

// What the LV2 UI answers for the engine: the window size it asks for.
class ILv2EditorSink {
public:
    virtual ~ILv2EditorSink() = default;
    virtual bool ResizeEditor(int Width, int Height) = 0;
};

class TLv2Plugin {
public:
    using TEngineFactory = std::unique_ptr<TDSPPLuginX> (*)();

    TLv2Plugin(double SampleRate, const LV2_Feature* const* Features, TEngineFactory Create);
    ~TLv2Plugin();
    TLv2Plugin(const TLv2Plugin&) = delete;
    TLv2Plugin& operator=(const TLv2Plugin&) = delete;

    void Connect(std::uint32_t Port, void* Data);
    void Activate();
    void Deactivate();
    void Run(std::uint32_t Frames);

    // The host's worker thread (work:interface): the engine prepares what the next blocks may
    // need and frees what blocks put aside, as after a VST 2.x host's idle call.
    void Upkeep();

    LV2_State_Status Save(LV2_State_Store_Function Store, LV2_State_Handle Handle);
    LV2_State_Status Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle);

    // The editor's side (user-interface thread, through instance-access, or on an instance of
    // the editor's own where the host offers none).
    TDSPPLuginX& Engine() { return *EngineOwner; }
    // The ports that carry parameters: kFirstParamPort onward, this many.
    std::size_t ParamPortCount() const { return ParamOfPort.size(); }
    // The engine parameter control port Port carries, or -1 (none, or not a parameter port).
    int ParamAtPort(std::uint32_t Port) const;
    // The host's value of a control port, applied to the engine as run applies it: a parameter
    // port sets its parameter (when it differs), the enabled port the bypass. Nothing goes back
    // to the host. For the editor's own instance; false when Value is not a number.
    bool FollowPort(std::uint32_t Port, float Value);
    // The port of engine parameter Index, or -1 when it has none.
    int PortOfParam(int Index) const;
    // Port value of engine parameter Index at normalised Value.
    float PortValue(int Index, float Value) const;
    // One edit the editor made, for the host: a gesture's start or end, or a value.
    struct TEdit {
        enum TKind : std::uint8_t { Begin, Value, End } Kind;
        std::uint32_t Port;
        float PortValue;
    };
    void AttachEditor(ILv2EditorSink* Sink);
    // The next edit waiting for the host; false when none waits.
    bool NextEdit(TEdit& Edit);

private:
    static constexpr std::size_t kEditRingSize = 1024;

    static std::intptr_t EngineCallback(vst::AEffect* Effect, std::int32_t Opcode,
                                        std::int32_t Index, std::intptr_t Value, void* Ptr,
                                        float Opt);
    std::intptr_t AnswerEngine(std::int32_t Opcode, std::int32_t Index, float Opt);
    std::intptr_t Dispatch(std::int32_t Opcode, std::int32_t Index = 0, std::intptr_t Value = 0,
                           void* Ptr = nullptr, float Opt = 0.0f);
    void ReadFeatures(const LV2_Feature* const* Features);
    // Each answers whether the engine got something to apply in the block.
    bool ApplyControls();
    bool ReadEvents();
    void ReadPosition(const LV2_Atom_Object& Position);
    void PushEdit(TEdit::TKind Kind, std::int32_t Index, float Value);

    std::unique_ptr<TDSPPLuginX> EngineOwner;
    const LV2_Worker_Schedule* Worker = nullptr;
    std::atomic<bool> UpkeepWanted{false};
    double Rate;
    bool Active = false;
    std::int32_t MaxBlock = 4096;

    // Port buffers, and the control values last applied to the engine: a port reaches the
    // engine only when its value changes, so what the engine changes itself (a restored state,
    // a program, the editor, MIDI) stays until the host moves that port.
    const float* AudioIn[2] = {};
    float* AudioOut[2] = {};
    const LV2_Atom_Sequence* Events = nullptr;
    float* LatencyPort = nullptr;
    const float* EnabledPort = nullptr;
    float LastEnabled = 1.0f;
    std::vector<int> ParamOfPort;         // by port - kFirstParamPort
    std::vector<const float*> ParamPorts; // likewise
    std::vector<float> LastValues;        // likewise
    std::vector<int> PortOfIndex;         // by engine parameter, -1 for none

    struct TUrids {
        LV2_URID AtomBlank, AtomObject, AtomChunk, AtomInt, AtomLong, AtomFloat, AtomDouble;
        LV2_URID MidiEvent, TimePosition, TimeBar, TimeBarBeat, TimeBeat, TimeBeatsPerBar,
            TimeBeatUnit, TimeBeatsPerMinute, TimeSpeed, TimeFrame;
        LV2_URID BankKey, ProgramKey, MaxBlockLength, NominalBlockLength;
    } Urid{};
    vst::VstTimeInfo Time{};
    double Speed = 0.0;

    std::array<TEdit, kEditRingSize> Edits{};
    std::atomic<std::size_t> EditsWritten{0}, EditsRead{0};
    std::atomic<ILv2EditorSink*> Editor{nullptr};
};

} // namespace brindle
