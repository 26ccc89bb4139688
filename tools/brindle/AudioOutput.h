#pragma once
// Sound for `brindle edit --audio`: a stream on the default output of whichever of JACK, ALSA
// or PulseAudio has a device (RtAudio picks the first that does), fed by a loop feeder from
// the device's callback. RtAudio is opened through its C interface at the first Start, so the
// command's other verbs start without it and the sound libraries it brings.

#include "tools/brindle/LoopFeeder.h"

#include <string>

// RtAudio's handle (rtaudio_t), kept out of the command's other units.
struct rtaudio;

namespace brindle::cli {

class TAudioOutput {
public:
    TAudioOutput();
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

    // Opens and starts a stereo float stream at SampleRate whose callback calls Feeder.Fill.
    // False with Message set (one line) when no device plays or RtAudio cannot be loaded;
    // Message names the sound system and device when it plays.
    bool Start(TLoopFeeder& Feeder, unsigned SampleRate, unsigned BlockFrames,
               std::string& Message);
    // Stops and closes the stream; the feeder is called no more once this returns. Does
    // nothing when nothing plays.
    void Stop();

private:
    // Whether the last call on Device failed; if so, Message says why and Device is closed.
    bool Failed(std::string& Message);
    // Message from Reason, Device closed; false.
    bool Fail(const std::string& Reason, std::string& Message);

    rtaudio* Device = nullptr;
};

} // namespace brindle::cli
