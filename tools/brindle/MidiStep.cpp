/*
 * Reads the MIDI sources of a render and feeds them to the plug-in block by block. PrepareMidi
 * first splices the --map file into the plug-in's saved state, then turns every --midi file and
 * --cc option into channel messages stamped with sample frames, sorted by frame. It registers two
 * hooks on the job: a before-block hook that queues each block's events through one shared cursor,
 * so blocks must come in rising position order, and an after-audio hook that warns about events at
 * or past the last rendered frame.
 */
#include "tools/brindle/MidiStep.h"

#include "midimap/MapBlock.h"
#include "tools/brindle/MidiFile.h"
#include "tools/brindle/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

namespace brindle::cli {

namespace {

// Only checks that the three separators are present; their order and the numbers are checked by
// ParseControllerEvent.
bool IsControllerEvent(std::string_view text) {
    return text.find(':') != std::string_view::npos && text.find('=') != std::string_view::npos &&
           text.find('@') != std::string_view::npos;
}

// Queues the events of one host block for the plug-in, at their frames inside the block.
void QueueBlockEvents(TPluginHost& host, const std::vector<TTimedMidi>& events, std::size_t& next,
                      long long position, int frames) {
    // Next carries over between blocks. For a block at position 1024 of 512 frames, an event at
    // frame 1300 is queued at offset 276, and the loop stops at the first event at frame 1536 or
    // later; an event already before the block is queued at offset 0.
    for (; next < events.size() && events[next].Frame < position + frames; ++next)
        host.QueueMidi(int(std::max(0LL, events[next].Frame - position)), events[next].Bytes[0],
                       events[next].Bytes[1], events[next].Bytes[2]);
}

// The map file's block goes to the plug-in inside its state, the way a host restores a project:
// the state is read, its map block replaced, and the state set again.
void LoadMap(TRenderJob& job, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    const std::vector<std::uint8_t> map((std::istreambuf_iterator<char>(in)), {});
    TParamCtrlMap check;
    // The file must be one whole map block: ReadMapBlock has to consume every byte of it.
    if (ReadMapBlock(check, map) != std::int32_t(map.size()))
        throw std::runtime_error(path + ": not a controller map (.ccm) file");
    const std::vector<std::uint8_t> saved = job.Host.SaveState();
    const std::span<const std::uint8_t> state(saved);
    // The map block is the first place in the state where a whole block reads.
    for (std::size_t at = 0; at + 4 <= state.size(); ++at) {
        if (std::memcmp(state.data() + at, "PcMp", 4) != 0)
            continue;
        TParamCtrlMap old;
        const std::int32_t length = ReadMapBlock(old, state, at);
        if (length <= 0)
            continue;
        // The state is rebuilt as the bytes before the old block, the new map, then the bytes
        // after the old block, so the new map may be longer or shorter than the old one.
        std::vector<std::uint8_t> replaced(state.begin(), state.begin() + std::ptrdiff_t(at));
        replaced.insert(replaced.end(), map.begin(), map.end());
        replaced.insert(replaced.end(), state.begin() + std::ptrdiff_t(at) + length, state.end());
        job.Host.LoadState(replaced);
        return;
    }
    throw std::runtime_error(path + ": the plug-in's state carries no controller map to replace");
}

} // namespace

const TOption kMidiOption = {.Name = "--midi",
                             .Value = "FILE.mid",
                             .Help = "play a standard MIDI file (type 0 or 1) into the plug-in,\n"
                                     "each event at its time by the file's tempo map",
                             .Files = "mid midi"};
const TOption kCcOption = {.Name = "--cc",
                           .Value = "CH:NUM=VALUE@SECONDS",
                           .Help = "send controller NUM (0..127) with VALUE (0..127) on MIDI\n"
                                   "channel CH (1..16) at SECONDS into the render; repeatable",
                           .Needs = "CH:NUM=VALUE@SECONDS",
                           .Check = IsControllerEvent};
const TOption kMapOption = {.Name = "--map",
                            .Value = "FILE.ccm",
                            .Help = "load a controller map file before any audio",
                            .Files = "ccm"};

TTimedMidi ParseControllerEvent(const std::string& Text, int SampleRate) {
    const std::size_t colon = Text.find(':'), eq = Text.find('='), at = Text.find('@');
    double channel = 0, number = 0, value = 0, seconds = 0;
    const bool parsed =
        colon < eq && eq < at && ParseNumber(std::string_view(Text).substr(0, colon), channel) &&
        ParseNumber(std::string_view(Text).substr(colon + 1, eq - colon - 1), number) &&
        ParseNumber(std::string_view(Text).substr(eq + 1, at - eq - 1), value) &&
        ParseNumber(std::string_view(Text).substr(at + 1), seconds);
    // True only for a whole number inside the closed range lo..hi.
    const auto whole = [](double x, double lo, double hi) {
        return x == std::floor(x) && x >= lo && x <= hi;
    };
    if (!parsed || !whole(channel, 1, 16) || !whole(number, 0, 127) || !whole(value, 0, 127) ||
        !(seconds >= 0 && seconds < 1e6))
        throw std::runtime_error("--cc " + Text +
                                 ": needs CH:NUM=VALUE@SECONDS with CH 1..16, NUM and VALUE "
                                 "0..127 and SECONDS 0 or more");
    TTimedMidi event{SecondsToFrame(seconds, SampleRate),
                     {(unsigned char)(0xB0 | (int(channel) - 1)), (unsigned char)(number),
                      (unsigned char)(value)}};
    return event;
}

void PrepareMidi(TRenderJob& Job) {
    // Only the last --map given is loaded.
    const std::vector<std::string> maps = Job.Line.All(kMapOption);
    if (!maps.empty())
        LoadMap(Job, maps.back());
    // Where each source's events lie, to say after the audio which ones it never reached.
    struct TSource {
        std::string Name; // the file, or the --cc option as given
        std::vector<long long> Frames;
    };
    std::vector<TSource> sources;
    std::vector<TTimedMidi> events;
    for (const std::string& path : Job.Line.All(kMidiOption)) {
        const TMidiFileContents file = ReadMidiFileAt(path);
        for (const std::string& warning : file.Warnings)
            Job.Warn(warning);
        // The reference is used only within this file's loop, before the next emplace_back can
        // move the vector.
        TSource& source = sources.emplace_back(TSource{path, {}});
        for (const TMidiFileEvent& event : file.Events) {
            events.push_back({SecondsToFrame(event.Seconds, Job.SampleRate),
                              {event.Bytes[0], event.Bytes[1], event.Bytes[2]}});
            source.Frames.push_back(events.back().Frame);
        }
    }
    for (const std::string& text : Job.Line.All(kCcOption)) {
        events.push_back(ParseControllerEvent(text, Job.SampleRate));
        // Each --cc option is its own source with a single frame, so its warning can name it
        // alone.
        sources.push_back({"--cc " + text, {events.back().Frame}});
    }
    // Sources are copied into the hook while Job is captured by reference. Processed is the count
    // of frames rendered, so an event at frame processed or later was never sent; 96000 frames at
    // 48000 Hz reads "2.00 s".
    Job.AfterAudio.push_back([sources, &Job](long long processed) {
        char end[32];
        std::snprintf(end, sizeof end, "%.2f s", double(processed) / Job.SampleRate);
        for (const TSource& source : sources) {
            const auto late = std::count_if(source.Frames.begin(), source.Frames.end(),
                                            [processed](long long f) { return f >= processed; });
            if (late == 0)
                continue;
            // Names beginning with "--cc " get the single-event wording; file names get a count of
            // their late events.
            if (source.Name.rfind("--cc ", 0) == 0)
                Job.Warn(source.Name + " lies after the end of the render (" + end +
                         ") and was not sent");
            else
                Job.Warn(source.Name + ": " + std::to_string(late) + " of " +
                         std::to_string(source.Frames.size()) +
                         " events lie after the end of the render (" + end + ") and were not sent");
        }
    });
    if (events.empty())
        return;
    // Time order; events at the same frame keep the order they were given in.
    std::stable_sort(events.begin(), events.end(),
                     [](const TTimedMidi& a, const TTimedMidi& b) { return a.Frame < b.Frame; });
    // Shared so that every copy of the block hook advances the same cursor over the same events.
    auto state =
        std::make_shared<std::pair<std::vector<TTimedMidi>, std::size_t>>(std::move(events), 0);
    TPluginHost& host = Job.Host;
    // The host is held by reference and must outlive the render that calls this hook.
    Job.BeforeBlock.push_back([state, &host](long long position, int frames) {
        QueueBlockEvents(host, state->first, state->second, position, frames);
    });
}

} // namespace brindle::cli
