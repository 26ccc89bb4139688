#pragma once
// An LV2 host of our own, through lilv: loads a bundle (a folder whose name ends in ".lv2") or a
// plug-in URI found on the LV2 search path, instantiates its first plug-in and drives it through
// its ports, its atom input (MIDI and time position), the state interface and the worker, as an
// LV2 host does. Its main, worker and audio threads are the caller's one thread.

#include "tools/brindle/PluginHost.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// lilv's types, kept out of the command's other units.
struct LilvWorldImpl;
struct LilvPluginImpl;
struct LilvInstanceImpl;

namespace brindle::cli {

class TLv2Host : public TPluginHost {
public:
    // Whether Path names an LV2 plug-in: a bundle folder or a URI.
    static bool Names(const std::string& Path);

    // Loads Path and creates one instance; throws THostError when the bundle or URI holds no
    // LV2 plug-in, the plug-in needs a feature this host lacks, or it refuses to start.
    TLv2Host(const std::string& Path, const THostOptions& Options);
    ~TLv2Host() override;
    TLv2Host(const TLv2Host&) = delete;
    TLv2Host& operator=(const TLv2Host&) = delete;

    const char* FormatName() const override { return "LV2"; }
    void Open() override {}
    void StartSession() override;
    void StopSession() override;
    // One run with the queued MIDI messages and the host's time position.
    void Process(float** Inputs, float** Outputs, std::int32_t Frames) override;
    int OutputCount() override { return int(AudioOutputs.size()); }
    int Latency() override;
    void SetTempo(double Tempo) override { HostTempo = Tempo; }
    void QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) override;

    bool IsBrindle() override;
    // The control inputs but the host's bypass switch (lv2:enabled).
    int ParamCount() override { return int(Params.size()); }
    int ParamNumber(int Position) override { return Params.at(std::size_t(Position)).Number; }
    std::string ParamName(int Position) override { return Params.at(std::size_t(Position)).Name; }
    // The scale point's label at the port's value, else the value.
    std::string ParamDisplay(int Position) override;
    float GetParameter(int Position) override;
    // The port value that the plug-in reads as normalised Value, from the next run on.
    void SetParameter(int Position, float Value) override;

    // The state's properties as the plug-in saved them (for Brindle: the bank chunk alone).
    std::vector<std::uint8_t> SaveState() override;
    void LoadState(const std::vector<std::uint8_t>& State) override;
    std::vector<std::pair<std::string, std::string>> Identity() override;

    // LV2-specific access for the tests: the whole state as lilv saves it (Turtle, with port
    // values) and restores it, the plug-in's presets (URI, label) and one applied by URI, as a
    // host applies them; port values by symbol.
    std::string SaveStateText();
    void RestoreStateText(const std::string& Text);
    std::vector<std::pair<std::string, std::string>> Presets();
    void ApplyPreset(const std::string& Uri);
    float PortValue(const std::string& Symbol) const;
    // Process in its three steps: the ports and the atom input made ready, the plug-in's run
    // alone (what a host's audio thread calls), then the worker's request answered.
    void PrepareRun(float** Inputs, float** Outputs, std::int32_t Frames);
    void Run(std::int32_t Frames);
    void FinishRun(std::int32_t Frames);
    void SetPortValue(const std::string& Symbol, float Value);
    const std::string& Uri() const { return PluginUri; }
    // The instance's handle (what instance-access hands an LV2 UI) and a control port's value
    // by index, as a UI's port writes set it.
    void* InstanceHandle() const;
    void SetPortValue(std::uint32_t Port, float Value);
    // The port of control input Position (as ParamNumber counts them) and a port's value.
    std::uint32_t ParamPort(int Position) const { return Params.at(std::size_t(Position)).Port; }
    float PortValue(std::uint32_t Port) const { return Port < Values.size() ? Values[Port] : 0.0f; }
    // The binary the plug-in's first UI lives in, or "" when it has none.
    std::string UiBinary() const;

private:
    struct TParam {
        std::uint32_t Port;
        int Number;
        std::string Name;
        float Min, Max;
        std::vector<std::pair<float, std::string>> ScalePoints;
    };
    static LV2_URID Map(LV2_URID_Map_Handle Handle, const char* Uri);
    static const char* Unmap(LV2_URID_Unmap_Handle Handle, LV2_URID Id);
    static LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle Handle, std::uint32_t Size,
                                          const void* Data);
    static void SetValueBySymbol(const char* Symbol, void* Self, const void* Value,
                                 std::uint32_t Size, std::uint32_t Type);
    void FindPlugin(const std::string& Path);
    void ReadPorts();
    void BuildFeatures();
    int PortIndex(const std::string& Symbol) const;
    // Fills the atom input with the time position and the queued MIDI messages.
    void FillEvents();
    void RunWork();
    const void* StateInterface() const;

    THostOptions Options;
    LilvWorldImpl* World = nullptr;
    const LilvPluginImpl* Plugin = nullptr;
    LilvInstanceImpl* Instance = nullptr;
    void* Library = nullptr; // the plug-in's binary, held open beside lilv's handle
    std::string PluginUri;
    bool Active = false;

    // urid:map and unmap.
    std::vector<std::string> Uris;
    std::unordered_map<std::string, LV2_URID> Ids;
    LV2_URID_Map MapFeature{};
    LV2_URID_Unmap UnmapFeature{};
    LV2_Worker_Schedule ScheduleFeature{};
    std::int32_t BlockLength = 0;
    float SampleRateValue = 0.0f;
    std::array<LV2_Options_Option, 4> OptionList{};
    std::array<LV2_Feature, 5> FeatureList{};
    std::array<const LV2_Feature*, 6> Features{};

    // Ports: control values by port index, audio ports, the atom input and scratch buffers for
    // ports beyond the first two audio channels.
    std::vector<float> Values;
    std::vector<std::string> Symbols;
    std::vector<std::uint32_t> AudioInputs, AudioOutputs;
    int EventPort = -1;
    int LatencyPort = -1;
    std::vector<std::uint64_t> EventBuffer; // 8-byte aligned
    std::vector<float> Scratch;
    std::vector<TParam> Params;

    struct TMidi {
        int Frame;
        std::uint8_t Bytes[3];
    };
    std::vector<TMidi> PendingMidi;
    std::vector<std::uint8_t> Work; // the worker request of the last run, if any
    bool WorkPending = false;
    double HostTempo = 120.0;
    long long SamplePosition = 0;
};

} // namespace brindle::cli
