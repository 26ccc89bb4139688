#pragma once
// The CLAP face of one plug-in instance: a thin adapter that translates the CLAP plug-in table
// and its extensions into the engine's own calls (the same ones the VST 2.x entry makes), so
// both formats share one engine, one state chunk, one MIDI decoder and one editor.
//
// Threads: init, destroy, activate, deactivate, state, gui, params.get_info/value_to_text/
// text_to_value and timers run on the host's main thread; process and reset on its audio
// thread; params.flush on either, never beside process. The engine's calls to its host (edits
// in the editor, latency, window size) arrive on the thread that makes them and are carried to
// the host by the gesture ring below, read by process or flush.

#include "host/PluginX.h"
#include "host/clap/ClapTypes.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace brindle {

class TClapPlugin {
public:
    using TEngineFactory = std::unique_ptr<TDSPPLuginX> (*)();

    TClapPlugin(const clap::clap_host* Host, const clap::clap_plugin_descriptor* Descriptor,
                TEngineFactory Create);
    ~TClapPlugin();
    TClapPlugin(const TClapPlugin&) = delete;
    TClapPlugin& operator=(const TClapPlugin&) = delete;

    const clap::clap_plugin* Plugin() const { return &Table; }

    // The plug-in's parameter ids: the engine's parameter indices, the reserved ones left out.
    static bool IsReservedIndex(int Index);

private:
    // One edit the editor made, on its way to the host as a gesture or value event.
    struct TEdit {
        std::uint16_t Type; // clap::kEventParamGestureBegin, ...End or ...Value
        clap::clap_id Id;
        double Value;
    };
    static constexpr std::size_t kEditRingSize = 1024;

    static TClapPlugin& From(const clap::clap_plugin* Plugin);
    static std::intptr_t EngineCallback(vst::AEffect* Effect, std::int32_t Opcode,
                                        std::int32_t Index, std::intptr_t Value, void* Ptr,
                                        float Opt);
    std::intptr_t AnswerEngine(std::int32_t Opcode, std::int32_t Index, float Opt);
    std::intptr_t Dispatch(std::int32_t Opcode, std::int32_t Index = 0, std::intptr_t Value = 0,
                           void* Ptr = nullptr, float Opt = 0.0f);
    template <typename T> const T* HostExtension(const char* Id) const;

    // Plug-in table entries.
    bool Init();
    bool Activate(double SampleRate, std::uint32_t MaxFrames);
    void Deactivate();
    void Reset();
    clap::clap_process_status Process(const clap::clap_process& Data);
    const void* Extension(const char* Id) const;

    // Parameters: ids, real ranges and the conversions to the engine's normalised values.
    const TParamInfo* Info(clap::clap_id Id) const;
    bool FillParamInfo(std::uint32_t Position, clap::clap_param_info& Info) const;
    float Normalized(clap::clap_id Id, double Value) const;
    double RealOf(clap::clap_id Id, float Normalized) const;
    std::string TextOf(clap::clap_id Id, double Value) const;
    bool ValueOfText(clap::clap_id Id, const char* Text, double& Value) const;
    // Applies one input event; param values go to the engine, MIDI to its queue at Offset.
    void ApplyEvent(const clap::clap_event_header& Event, int Offset);
    void Flush(const clap::clap_input_events* In, const clap::clap_output_events* Out);
    void SendEdits(const clap::clap_output_events* Out);
    void PushEdit(std::uint16_t Type, std::int32_t Index, float Normalized);
    void RunSpan(const clap::clap_process& Data, std::uint32_t From, std::uint32_t To);
    void ReadTransport(const clap::clap_event_transport* Transport);

    // State.
    bool Save(const clap::clap_ostream* Stream);
    bool Load(const clap::clap_istream* Stream);

    // Editor.
    bool GuiCreate(const char* Api, bool Floating);
    void GuiDestroy();
    bool GuiSize(std::uint32_t& Width, std::uint32_t& Height);
    bool GuiAdjust(std::uint32_t& Width, std::uint32_t& Height) const;
    bool GuiSetSize(std::uint32_t Width, std::uint32_t Height);
    bool GuiSetParent(const clap::clap_window* Window);
    void EditorIdle();
    void MainThreadUpkeep();

    clap::clap_plugin Table{};
    const clap::clap_host* Host;
    std::unique_ptr<TDSPPLuginX> Engine;
    std::vector<clap::clap_id> Ids; // by position
    bool Active = false;
    std::atomic<bool> Processing{false};
    // A block applied changes itself: the memory they used up is prepared again on the host's
    // main thread (on_main_thread, asked for with request_callback).
    std::atomic<bool> UpkeepWanted{false};
    std::uint32_t ReportedLatency = 0;
    vst::VstTimeInfo Time{};

    std::array<TEdit, kEditRingSize> Edits{};
    std::atomic<std::size_t> EditsWritten{0}, EditsRead{0};
    std::atomic<bool> EditsReading{false};

    bool GuiCreated = false;
    bool GuiOpen = false;
    clap::clap_id IdleTimer = clap::kInvalidId;
    int EditorFd = -1; // registered with the host's posix-fd support
};

} // namespace brindle
