#include "tools/brindle/AudioOutput.h"

#include <RtAudio.h>

#include <fcntl.h>
#include <unistd.h>

namespace brindle::cli {

namespace {

int FeedDevice(void* Output, void* /*Input*/, unsigned int Frames, double /*StreamTime*/,
               RtAudioStreamStatus /*Status*/, void* Feeder) {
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
    try {
        TQuietStderr quiet;
        Device = std::make_unique<RtAudio>();
        Device->showWarnings(false);
        if (Device->getDeviceCount() == 0) {
            Device.reset();
            Message = "no audio output device (no JACK, ALSA or PulseAudio device answered)";
            return false;
        }
        RtAudio::StreamParameters output;
        output.deviceId = Device->getDefaultOutputDevice();
        output.nChannels = 2;
        unsigned int frames = BlockFrames;
        Device->openStream(&output, nullptr, RTAUDIO_FLOAT32, SampleRate, &frames, &FeedDevice,
                           &Feeder);
        Device->startStream();
        const RtAudio::DeviceInfo info = Device->getDeviceInfo(output.deviceId);
        Message = RtAudio::getApiDisplayName(Device->getCurrentApi()) + ", " + info.name + ", " +
                  std::to_string(SampleRate) + " Hz, " + std::to_string(frames) + " frames";
        return true;
    } catch (const std::exception& error) {
        Device.reset();
        Message = std::string("the audio output did not start: ") + error.what();
        return false;
    }
}

void TAudioOutput::Stop() {
    if (!Device)
        return;
    try {
        if (Device->isStreamRunning())
            Device->stopStream();
        if (Device->isStreamOpen())
            Device->closeStream();
    } catch (const std::exception&) {
        // A device that vanished while playing: nothing left to stop.
    }
    Device.reset();
}

} // namespace brindle::cli
