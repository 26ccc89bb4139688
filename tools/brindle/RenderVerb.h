#pragma once
// The `render` verb: runs an audio file (or the built-in demo loop) through a plug-in loaded as
// a host loads it, and writes the result.
//
// A render is a fixed core (read, process in host blocks, let the tail ring out, write) with
// steps around it. A step is a row of the step table in RenderVerb.cpp: it prepares the plug-in
// after the session starts (settings, programs, preset files), may hook every host block (MIDI
// events) and may finish after the audio (saving state). Its options are rows of the render
// option table.

#include "tools/brindle/ParamCatalog.h"
#include "tools/brindle/Verb.h"

#include <functional>
#include <string>

namespace brindle::cli {

extern const TVerb kRenderVerb;

// What a render step sees.
struct TRenderJob {
    const TCommandLine& Line;
    TPluginHost& Host;
    TParamCatalog& Params; // the plug-in's parameters by name, in real units
    bool Demo;             // rendering the built-in demo loop (no input file)
    int SampleRate;
    long long InputFrames;
    // Called before each host block with the block's first frame and length, in the audio
    // order; a step adds one to send events or automation.
    std::vector<std::function<void(long long Position, int Frames)>> BeforeBlock;
    // Called once after the last block with the number of frames the plug-in processed (input,
    // latency and tail); a step adds one to say what the render never reached.
    std::vector<std::function<void(long long Processed)>> AfterAudio;

    // Tells the user on stderr about a result that would surprise ("brindle: render: warning:
    // ..."); the render goes on.
    void Warn(const std::string& Message) const;
};

struct TRenderStep {
    void (*Prepare)(TRenderJob& Job); // after the session starts, before any audio; may be null
    void (*Finish)(TRenderJob& Job);  // after the last block, before the output is written
};

} // namespace brindle::cli
