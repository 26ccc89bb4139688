#pragma once
// The MIDI step of `brindle render`: events from a standard MIDI file (--midi), single
// controller events from the command line (--cc) and a controller map file (--map), sent to the
// plug-in through effProcessEvents before each host block, stamped with their offsets in it.

#include "tools/brindle/RenderVerb.h"

#include <string>
#include <vector>

namespace brindle::cli {

extern const TOption kMidiOption;
extern const TOption kCcOption;
extern const TOption kMapOption;

// Loads the map, reads the events and hooks the blocks.
void PrepareMidi(TRenderJob& Job);

// One channel message at a frame of the render.
struct TTimedMidi {
    long long Frame;
    unsigned char Bytes[3];
};

// A --cc value "CH:NUM=VALUE@SECONDS" (channel 1 to 16); throws with the reason.
TTimedMidi ParseControllerEvent(const std::string& Text, int SampleRate);

} // namespace brindle::cli
