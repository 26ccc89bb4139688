#pragma once
// Sound for `brindle edit --audio`: a stream on the default output of whichever of JACK, ALSA
// or PulseAudio has a device (RtAudio picks the first that does), fed by a loop feeder from
// the device's callback.

#include "tools/brindle/LoopFeeder.h"

#include <memory>
#include <string>

class RtAudio;

namespace brindle::cli {

class TAudioOutput {
public:
    TAudioOutput();
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

    // Opens and starts a stereo float stream at SampleRate whose callback calls Feeder.Fill.
    // False with Message set (one line) when no device plays; Message names the sound system
    // and device when it does.
    bool Start(TLoopFeeder& Feeder, unsigned SampleRate, unsigned BlockFrames,
               std::string& Message);
    // Stops and closes the stream; the feeder is called no more once this returns.
    void Stop();

private:
    std::unique_ptr<RtAudio> Device;
};

} // namespace brindle::cli
