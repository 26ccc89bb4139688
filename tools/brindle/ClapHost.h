#pragma once
// A CLAP host of our own: loads a .clap file with dlopen, starts its entry, creates the first
// plug-in of its factory and drives it through the plug-in table and its extensions, as a
// CLAP host does. Its main thread and audio thread are the caller's one thread.

#include "host/clap/ClapTypes.h"
#include "tools/brindle/PluginHost.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace brindle::cli {

class TClapHost : public TPluginHost {
public:
    // Loads Path and creates one instance; throws THostError when the file is missing, is not a
    // loadable library, has no clap_entry, or the entry, its factory or the plug-in refuse.
    TClapHost(const std::string& Path, const THostOptions& Options);
    ~TClapHost() override;
    TClapHost(const TClapHost&) = delete;
    TClapHost& operator=(const TClapHost&) = delete;

    const char* FormatName() const override { return "CLAP"; }
    void Open() override {}
    // Activation at the options' rate and block size, then start_processing.
    void StartSession() override;
    void StopSession() override;
    // One process call with the queued MIDI and parameter events.
    void Process(float** Inputs, float** Outputs, std::int32_t Frames) override;
    int OutputCount() override;
    int Latency() override;
    void SetTempo(double Tempo) override { HostTempo = Tempo; }
    void QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) override;

    bool IsBrindle() override;
    int ParamCount() override { return int(Params.size()); }
    int ParamNumber(int Position) override { return int(Params.at(std::size_t(Position)).id); }
    std::string ParamName(int Position) override { return Params.at(std::size_t(Position)).name; }
    std::string ParamDisplay(int Position) override;
    float GetParameter(int Position) override;
    // Applied at once through params.flush (between blocks, as a host's main thread does).
    void SetParameter(int Position, float Value) override;

    std::vector<std::uint8_t> SaveState() override;
    void LoadState(const std::vector<std::uint8_t>& State) override;
    std::vector<std::pair<std::string, std::string>> Identity() override;

    // CLAP-specific access for the tests: the plug-in, its extensions, the parameter infos, a
    // parameter change at Frame of the next block (real value), the events the plug-in sent
    // in the last process or flush call, and the timers it registered.
    const clap::clap_plugin& Plugin() const { return *Instance; }
    template <typename T> const T* Extension(const char* Id) const {
        return static_cast<const T*>(Instance->get_extension(Instance, Id));
    }
    const clap::clap_param_info& ParamInfo(int Position) const {
        return Params.at(std::size_t(Position));
    }
    void QueueParamValue(int Frame, int Position, double Value);
    struct TSentEvent {
        std::uint16_t Type;
        clap::clap_id Id;
        double Value;
    };
    const std::vector<TSentEvent>& SentEvents() const { return Sent; }
    void ClearSentEvents() { Sent.clear(); }
    struct TTimer {
        clap::clap_id Id;
        std::uint32_t PeriodMs;
    };
    const std::vector<TTimer>& Timers() const { return TimerList; }
    // The file descriptors the plug-in asked the host to watch for reading.
    const std::vector<int>& WatchedFds() const { return Fds; }
    // Calls the plug-in's on_fd for each watched descriptor that is readable now.
    void RunReadyFds();
    // Runs every timer the plug-in registered once (its on_timer), as a host's timer would.
    void RunTimers();
    // The plug-in's on_main_thread when it asked for it (request_callback), as a host's main
    // thread answers that request.
    void RunMainThreadCallback();
    // params.flush without input events: collects what the plug-in has to send.
    void FlushParams();
    // The last size the plug-in asked its window to take (0 x 0 before any request).
    std::uint32_t RequestedWidth = 0, RequestedHeight = 0;

private:
    // One queued input event, stored whole.
    union TEvent {
        clap::clap_event_header Header;
        clap::clap_event_param_value Param;
        clap::clap_event_midi Midi;
    };
    static const void* HostExtension(const clap::clap_host* Host, const char* Id);
    static TClapHost& From(const clap::clap_host* Host);
    double RealOf(int Position, float Normalized) const;
    void Unload();

    THostOptions Options;
    void* Library = nullptr;
    const clap::clap_plugin_entry* Entry = nullptr;
    clap::clap_host HostTable{};
    const clap::clap_plugin* Instance = nullptr;
    bool Active = false;
    bool Processing = false;
    std::vector<clap::clap_param_info> Params;
    std::vector<TEvent> Pending;
    std::vector<TSentEvent> Sent;
    std::vector<TTimer> TimerList;
    std::vector<int> Fds;
    std::atomic<bool> CallbackRequested{false};
    double HostTempo = 120.0;
    long long SamplePosition = 0;
};

} // namespace brindle::cli
