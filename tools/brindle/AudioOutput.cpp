#include "tools/brindle/AudioOutput.h"

#include "tools/brindle/SharedLibrary.h"

#include <rtaudio/rtaudio_c.h>

#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace brindle::cli {

namespace {

// The functions of RtAudio's C interface this output calls.
#define BRINDLE_RTAUDIO_FUNCTIONS(X)                                                               \
    X(rtaudio_api_display_name)                                                                    \
    X(rtaudio_close_stream)                                                                        \
    X(rtaudio_create)                                                                              \
    X(rtaudio_current_api)                                                                         \
    X(rtaudio_destroy)                                                                             \
    X(rtaudio_device_count)                                                                        \
    X(rtaudio_error)                                                                               \
    X(rtaudio_get_default_output_device)                                                           \
    X(rtaudio_get_device_info)                                                                     \
    X(rtaudio_is_stream_open)                                                                      \
    X(rtaudio_is_stream_running)                                                                   \
    X(rtaudio_open_stream)                                                                         \
    X(rtaudio_show_warnings)                                                                       \
    X(rtaudio_start_stream)                                                                        \
    X(rtaudio_stop_stream)

// Its functions' pointers, which LoadRtAudio sets, hide its declarations here: the calls below
// go through them.
BRINDLE_RTAUDIO_FUNCTIONS(BRINDLE_FUNCTION_POINTER)

// Opens RtAudio (the soname of the release the build compiled against, "librtaudio.so.6") and
// binds its functions once per process: "" when they are all there, else the loader's reason.
const std::string& LoadRtAudio() {
    return TSharedLibrary::OpenOnce(BRINDLE_RTAUDIO_LIBRARY, [](TSharedLibrary& library) {
        BRINDLE_RTAUDIO_FUNCTIONS(BRINDLE_BIND_FUNCTION)
    });
}

int FeedDevice(void* Output, void* /*Input*/, unsigned int Frames, double /*StreamTime*/,
               rtaudio_stream_status_t /*Status*/, void* Feeder) {
    static_cast<TLoopFeeder*>(Feeder)->Fill(static_cast<float*>(Output), int(Frames));
    return 0;
}

// The sound libraries report every server and card they fail to reach on stderr while RtAudio
// looks for a device; the command reports the outcome in one line of its own instead.
class TQuietStderr {
public:
    TQuietStderr() : Saved(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        if (Saved >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~TQuietStderr() {
        if (Saved >= 0) {
            dup2(Saved, STDERR_FILENO);
            close(Saved);
        }
    }
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

private:
    int Saved;
};

} // namespace

TAudioOutput::TAudioOutput() = default;

TAudioOutput::~TAudioOutput() {
    Stop();
}

bool TAudioOutput::Start(TLoopFeeder& Feeder, unsigned SampleRate, unsigned BlockFrames,
                         std::string& Message) {
    Stop();
    if (const std::string& failure = LoadRtAudio(); !failure.empty())
        return Fail(failure, Message);
    // The C interface keeps a call's failure in the handle (rtaudio_error) rather than in its
    // return values, which differ between RtAudio's releases; its plain queries pass on what
    // RtAudio throws.
    try {
        TQuietStderr quiet;
        Device = rtaudio_create(RTAUDIO_API_UNSPECIFIED);
        if (const char* error = rtaudio_error(Device)) {
            // No sound system: the handle holds the reason alone, no RtAudio to stop.
            const std::string reason = error;
            rtaudio_destroy(Device);
            Device = nullptr;
            return Fail(reason, Message);
        }
        rtaudio_show_warnings(Device, 0);
        if (rtaudio_device_count(Device) == 0) {
            Stop();
            Message = "no audio output device (no JACK, ALSA or PulseAudio device answered)";
            return false;
        }
        rtaudio_stream_parameters_t output{};
        output.device_id = rtaudio_get_default_output_device(Device);
        output.num_channels = 2;
        unsigned int frames = BlockFrames;
        rtaudio_open_stream(Device, &output, nullptr, RTAUDIO_FORMAT_FLOAT32, SampleRate, &frames,
                            &FeedDevice, &Feeder, nullptr, nullptr);
        if (Failed(Message))
            return false;
        rtaudio_start_stream(Device);
        if (Failed(Message))
            return false;
        const rtaudio_device_info_t info = rtaudio_get_device_info(Device, int(output.device_id));
        if (Failed(Message))
            return false;
        Message = std::string(rtaudio_api_display_name(rtaudio_current_api(Device))) + ", " +
                  info.name + ", " + std::to_string(SampleRate) + " Hz, " + std::to_string(frames) +
                  " frames";
        return true;
    } catch (const std::exception& error) {
        return Fail(error.what(), Message);
    }
}

void TAudioOutput::Stop() {
    if (!Device)
        return;
    try {
        if (rtaudio_is_stream_running(Device))
            rtaudio_stop_stream(Device);
        if (rtaudio_is_stream_open(Device))
            rtaudio_close_stream(Device);
    } catch (const std::exception&) {
        // A device that vanished while playing: nothing left to stop.
    }
    rtaudio_destroy(Device);
    Device = nullptr;
}

bool TAudioOutput::Failed(std::string& Message) {
    const char* error = rtaudio_error(Device);
    if (!error)
        return false;
    Fail(error, Message);
    return true;
}

bool TAudioOutput::Fail(const std::string& Reason, std::string& Message) {
    Message = "the audio output did not start: " + Reason;
    Stop();
    return false;
}

} // namespace brindle::cli
