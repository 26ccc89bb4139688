#pragma once
// The command's host, format-neutral: what the verbs need of a loaded plug-in (a session,
// blocks of audio with MIDI, parameters by position, state, latency, identity), with one
// implementation per plug-in format, chosen by the name (LoadPlugin). A new format is one more
// implementation and one more row of the format table in PluginHost.cpp.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
    virtual ~TPluginHost() = default;

    const std::string& Path() const { return LibraryPath; }
    // The format's name for messages ("VST 2.x", "CLAP").
    virtual const char* FormatName() const = 0;

    // Scanner start (the plug-in's open call), session start (rate, block size, activation)
    // and end, and one block of audio: two input and two output channels, replacing.
    virtual void Open() = 0;
    virtual void StartSession() = 0;
    virtual void StopSession() = 0;
    virtual void Process(float** Inputs, float** Outputs, std::int32_t Frames) = 0;
    virtual int OutputCount() = 0;
    // The delay from input to output the plug-in reports (frames).
    virtual int Latency() = 0;
    // The tempo the host reports from now on (beats per minute).
    virtual void SetTempo(double Tempo) = 0;
    // A short MIDI message for the next block, at Frame inside it.
    virtual void QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1,
                           std::uint8_t Data2) = 0;

    // Whether the plug-in is Brindle with its whole parameter set (the command then knows the
    // real ranges from Brindle's own tables).
    virtual bool IsBrindle() = 0;
    // Parameters by position 0..ParamCount()-1, in the plug-in's order; ParamNumber is the
    // plug-in's own number of that parameter (the VST index, the CLAP id).
    virtual int ParamCount() = 0;
    virtual int ParamNumber(int Position) = 0;
    virtual std::string ParamName(int Position) = 0;
    virtual std::string ParamDisplay(int Position) = 0;
    // Values normalised to 0..1 over the parameter's range.
    virtual float GetParameter(int Position) = 0;
    virtual void SetParameter(int Position, float Value) = 0;

    // The whole state the plug-in saves for a host's project, and loading it back.
    virtual std::vector<std::uint8_t> SaveState() = 0;
    virtual void LoadState(const std::vector<std::uint8_t>& State) = 0;

    // The identity fields `brindle info` prints, in order.
    virtual std::vector<std::pair<std::string, std::string>> Identity() = 0;

protected:
    explicit TPluginHost(std::string Path) : LibraryPath(std::move(Path)) {}
    // Throws THostError unless Path names a regular file.
    static void CheckFile(const std::string& Path);
    // dlopen of Path, kept in memory after dlclose; throws THostError naming the reason.
    static void* OpenLibrary(const std::string& Path);

private:
    std::string LibraryPath;
};

// Loads Path with the format its name says (".clap": CLAP; a ".lv2" bundle folder or a URI: LV2;
// anything else: VST 2.x) and creates one instance; throws THostError as the format's host does.
std::unique_ptr<TPluginHost> LoadPlugin(const std::string& Path, const THostOptions& Options);

class TVstHost;
// The VST 2.x host behind Host, for the verbs only that format serves; throws THostError
// naming What ("bank") and the file when Host is another format's.
TVstHost& RequireVst(TPluginHost& Host, const std::string& What);

} // namespace brindle::cli
