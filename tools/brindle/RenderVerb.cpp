#include "tools/brindle/RenderVerb.h"

#include "engine/EngineParamTable.h"
#include "tools/brindle/AudioFile.h"
#include "tools/brindle/MidiStep.h"
#include "tools/brindle/PieceRing.h"
#include "tools/brindle/PluginHost.h"
#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace brindle::cli {

namespace {

constexpr double kDefaultDemoSeconds = 8.0;
constexpr double kMaxTailSeconds = 30.0;
constexpr double kSilenceSeconds = 0.1;
constexpr float kSilenceLevel = 1e-5f; // -100 dB
// Frames the input is read in at a time (512 KiB of stereo floats); at least the largest block.
constexpr long long kChunkFrames = 65536;

const TOption kTailOption = {.Name = "--tail",
                             .Value = "SECONDS",
                             .Help =
                                 "render exactly this much tail; default: until the output has\n"
                                 "been silent for 100 ms, at most --max-tail",
                             .Numeric = true,
                             .Max = 3600,
                             .Needs = "seconds"};
const TOption kMaxTailOption = {.Name = "--max-tail",
                                .Value = "SECONDS",
                                .Help = "longest tail when --tail is not given (default 30)",
                                .Numeric = true,
                                .Max = 3600,
                                .Needs = "seconds"};
const TOption kTempoOption = {.Name = "--tempo",
                              .Value = "BPM",
                              .Help = "tempo the host reports (default 120)",
                              .Numeric = true,
                              .Min = 1,
                              .Max = 999,
                              .Needs = "beats per minute"};
const TOption kDemoSecondsOption = {.Name = "--demo-seconds",
                                    .Value = "S",
                                    .Help =
                                        "length of the demo loop when IN is not given (default 8)",
                                    .Numeric = true,
                                    .Min = 1e-3,
                                    .Max = 600,
                                    .Needs = "seconds"};
const TOption kForceOption = {.Name = "--force",
                              .Help = "replace OUT when it exists (never the input)"};

bool IsBits(std::string_view Value) {
    return Value == "16" || Value == "24" || Value == "32f";
}

const TOption kBitsOption = {.Name = "--bits",
                             .Value = "16|24|32f",
                             .Help = "sample format of OUT: 16- or 24-bit integer, or 32-bit\n"
                                     "float (default: the input's; the demo 24)",
                             .Needs = "16, 24 or 32f",
                             .Check = IsBits,
                             .Words = "16 24 32f"};

// "A,B": two channel numbers counted from 1.
bool IsChannelPair(std::string_view Value) {
    const std::size_t comma = Value.find(',');
    double a = 0, b = 0;
    return comma != std::string_view::npos && ParseNumber(Value.substr(0, comma), a) &&
           ParseNumber(Value.substr(comma + 1), b) && a >= 1 && b >= 1 && a == std::floor(a) &&
           b == std::floor(b) && a <= 65536 && b <= 65536;
}

const TOption kChannelsOption = {.Name = "--channels",
                                 .Value = "A,B",
                                 .Help = "the input channels sent to the plug-in's left and\n"
                                         "right inputs, counted from 1 (default 1,2)",
                                 .Needs = "two channel numbers from 1, as 3,4",
                                 .Check = IsChannelPair};
const TOption kNoLatencyOption = {.Name = "--no-latency-compensation",
                                  .Help = "keep the plug-in's delay: OUT starts with the latency\n"
                                          "the plug-in reports instead of lining up with IN"};

// The render options, in the order the help lists them. A step's options go here too.
const TOption* const kRenderOptions[] = {
    &kPluginOption, &kBlockSizeOption, &kHostVersionOption, &kTailOption,        &kMaxTailOption,
    &kSetOption,    &kSetNormOption,   &kTempoOption,       &kDemoSecondsOption, &kForceOption,
    &kBitsOption,   &kChannelsOption,  &kNoLatencyOption,   &kProgramOption,     &kFxbOption,
    &kFxpOption,    &kSaveFxpOption,   &kMidiOption,        &kCcOption,          &kMapOption,
};

// The demo chain: effects on, five units with audible settings, output at unity.
const char* const kDemoChain[][2] = {
    {"Volume", "127"},       {"FxPower", "On"},         {"Reverb On", "On"},
    {"Reverb Mix", "60"},    {"Reverb Time", "800"},    {"ChrsOn", "On"},
    {"ChrsMix", "80"},       {"DlyOn", "On"},           {"DlyMix", "50"},
    {"DlyLFBK", "60"},       {"DlyRFBK", "60"},         {"PhsOn", "On"},
    {"PhsMix", "60"},        {"EQ Power Switch", "On"}, {"EQ Left-Low", "150"},
    {"EQ Right-Low", "150"},
};

void ApplyDemoChain(TRenderJob& job) {
    if (job.Demo && job.Params.IsBrindle() && !ChoosesPreset(job.Line))
        for (const auto& [name, value] : kDemoChain)
            ApplySetting(job.Params, std::string(name) + "=" + value, false);
}

// --set and --set-norm, in the order given.
void ApplySettingOptions(TRenderJob& job) {
    ApplySettings(job.Line, job.Params);
}

// Brindle's units make no sound while "FxPower" is off: say so when one is switched on.
void WarnUnitsWithoutPower(TRenderJob& job) {
    if (!job.Params.IsBrindle())
        return;
    int power = -1;
    std::string on;
    for (int number = 0; number < kEngineParamCount; ++number) {
        const TEngineParamDesc& row = param_table::kEngineParams[std::size_t(number)];
        const int index = job.Params.IndexOfNumber(PluginIndexOf(number));
        if (index < 0)
            continue;
        if (row.Target == TParamTarget::FxPower)
            power = index;
        else if (row.Target == TParamTarget::SetEnabled && job.Params.RealValue(index) >= 0.5)
            on += (on.empty() ? "\"" : ", \"") + job.Params.Entry(index).Name + "\"";
    }
    if (power >= 0 && !on.empty() && job.Params.RealValue(power) < 0.5)
        job.Warn("\"" + job.Params.Entry(power).Name + "\" is Off, so the units switched on (" +
                 on + ") change nothing; add --set " + job.Params.Entry(power).Name + "=On");
}

// The steps around the core, in the order they prepare.
const TRenderStep kRenderSteps[] = {
    {LoadPresets, nullptr}, {ApplyDemoChain, nullptr},        {ApplySettingOptions, nullptr},
    {SavePreset, nullptr},  {WarnUnitsWithoutPower, nullptr}, {PrepareMidi, nullptr},
};

class TProgress {
public:
    explicit TProgress(bool enabled) : Enabled(enabled) {}
    void Show(double done, double total) {
        if (!Enabled || total <= 0)
            return;
        const int percent = int(std::min(1.0, done / total) * 100.0);
        if (percent == Last)
            return;
        Last = percent;
        const int width = 40, filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(width - filled), ' ').c_str(), percent);
    }
    void Finish() {
        if (Enabled && Last >= 0)
            std::fprintf(stderr, "\n");
    }

private:
    bool Enabled;
    int Last = -1;
};

// Why writing Output would lose a file the user did not ask to replace; empty when it would
// not. The input is never overwritten (also not through a link, nor with --force); any other
// existing file only with --force. The demo form's one file name is easily an input given
// without its output, which its refusal says.
std::string FileAtRisk(const std::string& input, const std::string& output, bool force) {
    std::error_code error;
    if (!input.empty() && std::filesystem::equivalent(input, output, error))
        return output + " is the input file" + (input == output ? "" : " " + input) +
               "; give another output file name";
    if (force || !std::filesystem::exists(output, error))
        return "";
    if (input.empty())
        return output +
               " exists; with one file name render writes the demo loop there (to "
               "render a file give IN and OUT, to replace " +
               output + " add --force)";
    return output + " exists; add --force to replace it";
}

void Note(const std::string& message) {
    Report(kRenderVerb, "note: " + message);
}

// "3, 4 and 5" for the channels First..Last, counted from 1.
std::string ChannelList(int first, int last) {
    std::string list;
    for (int channel = first; channel <= last; ++channel)
        list += (channel == first  ? ""
                 : channel == last ? " and "
                                   : ", ") +
                std::to_string(channel);
    return list;
}

// The input channels (from 0) that feed the plug-in's left and right inputs: --channels, else
// the first two, a mono file on both. Says in one line what becomes of the others.
std::pair<int, int> ChooseChannels(const TCommandLine& line, int count, const std::string& name) {
    if (const auto pair = line.Text(kChannelsOption)) {
        const std::size_t comma = pair->find(',');
        const int left = std::stoi(pair->substr(0, comma)),
                  right = std::stoi(pair->substr(comma + 1));
        if (left > count || right > count)
            throw std::runtime_error("--channels " + *pair + ": " + name + " has " +
                                     (count == 1 ? std::string("one channel")
                                                 : std::to_string(count) + " channels (1 to " +
                                                       std::to_string(count) + ")"));
        return {left - 1, right - 1};
    }
    if (count == 1) {
        Note(name + " is mono: its one channel goes to both inputs of the plug-in (dual mono)");
        return {0, 0};
    }
    if (count > 2)
        Note(name + " has " + std::to_string(count) + " channels: 1 and 2 are rendered, " +
             ChannelList(3, count) + (count == 3 ? " is" : " are") +
             " dropped (--channels A,B chooses the pair)");
    return {0, 1};
}

// The sample format of the output and how the summary names it.
std::pair<SampleFormat, std::string> ChooseFormat(const TCommandLine& line, SampleFormat input,
                                                  bool demo, const std::string& output) {
    if (!HasSampleFormat(output))
        return {SampleFormat::Float32, "Ogg Vorbis"};
    if (const auto bits = line.Text(kBitsOption)) {
        const SampleFormat format = *bits == "16"   ? SampleFormat::Pcm16
                                    : *bits == "24" ? SampleFormat::Pcm24
                                                    : SampleFormat::Float32;
        return {format, SampleFormatName(format)};
    }
    const std::string source = demo ? "" : " as the input";
    if (!CanHold(output, input))
        return {SampleFormat::Pcm24, "24-bit (FLAC holds no float)"};
    return {input, SampleFormatName(input) + source};
}

// Refuses an output the command cannot write as asked: an unknown extension (the name is never
// changed behind the user's back), --bits where the container has no choice or no such format.
std::string OutputRefusal(const TCommandLine& line, const std::string& output) {
    if (!IsKnownAudioExtension(output))
        return output + ": render cannot write this format; name the output .wav, .aiff, .flac "
                        "or .ogg";
    if (const auto preset = line.Text(kSaveFxpOption); preset && !HasExtension(*preset, ".fxp"))
        return "--save-fxp " + *preset + ": a preset file is named .fxp";
    const std::optional<std::string> bits = line.Text(kBitsOption);
    if (bits && !HasSampleFormat(output))
        return "--bits " + *bits + ": " + output +
               " is Ogg Vorbis, which has no sample format to choose; use .wav, .aiff or .flac";
    if (bits && *bits == "32f" && !CanHold(output, SampleFormat::Float32))
        return "--bits 32f: " + output +
               " is FLAC, which holds integer samples only; use "
               "--bits 16 or 24, or a .wav or .aiff output";
    return "";
}

std::string DecibelText(float peak) {
    char level[32];
    std::snprintf(level, sizeof level, "%+.1f dBFS", 20.0 * std::log10(peak));
    return level;
}

// The output's refusal (a usage error) or a file it would lose; nothing when OUT may be written.
std::optional<int> RefuseOutput(const TCommandLine& line, const std::string& inputPath,
                                const std::string& outputPath) {
    if (const std::string refusal = OutputRefusal(line, outputPath); !refusal.empty()) {
        std::fprintf(stderr, "brindle: render: %s\nTry 'brindle help render'.\n", refusal.c_str());
        return kExitUsage;
    }
    if (const std::string risk = FileAtRisk(inputPath, outputPath, line.Has(kForceOption));
        !risk.empty()) {
        Report(kRenderVerb, risk);
        return kExitFailure;
    }
    return std::nullopt;
}

// The input as the block loop takes it: the two channels the plug-in gets, each a row of its own,
// from a file read ahead on a thread of its own or from the demo loop at hand. The thread reads a
// chunk at a time and splits the two channels into the rows of a ring's buffer (the loop's chunk
// and up to two ahead of it), after room for a block: a block that runs past the end of the loop's
// chunk finds its first frames moved in front of the next. Each chunk holds at least a block, so
// the end of a file that holds fewer frames than its header says is known before the block that
// reaches it. A block inside the input goes to the plug-in straight from the rows.
class TInputFeed {
public:
    // The loop's channels Left and Right (counted from 0).
    TInputFeed(const AudioData& loop, int left, int right)
        : Rate(loop.SampleRate), Count(loop.Channels), Kind(loop.Format), Length(loop.Frames()),
          Row(std::size_t(Length)), Ended(true) {
        DemoRows.resize(2 * Row);
        SplitChannels(loop.Interleaved.data(), Length, left, right, DemoRows.data(), Row);
        ChunkL = DemoRows.data();
        ChunkR = DemoRows.data() + Row;
        ChunkFrames = Length;
    }
    TInputFeed(TAudioReader& reader, int block, int left, int right)
        : Rate(reader.SampleRate()), Count(reader.Channels()), Kind(reader.Format()),
          Length(reader.Frames()), Room(block), Row(std::size_t(Room + kChunkFrames)),
          Interleaved(std::size_t(kChunkFrames) * std::size_t(Count)) {
        Ahead = std::make_unique<TPieceRing>(kChunksAhead + 1, 2 * Row);
        Ahead->Start([this, &reader, left, right, &ring = *Ahead] {
            ReadAhead(ring, reader, left, right);
        });
    }
    // The ring's worker refers to this feed.
    TInputFeed(const TInputFeed&) = delete;
    TInputFeed& operator=(const TInputFeed&) = delete;

    int SampleRate() const { return Rate; }
    int Channels() const { return Count; }
    SampleFormat Format() const { return Kind; }
    // The frames the input holds: its header's count until a short read finds fewer.
    long long Frames() const { return Length; }

    // Makes frames [Position, Position + N) of the file available, or as many as it holds.
    // Positions only grow, by at most a block at a time, so the frames from Position on are
    // loaded already: they move in front of the next chunk, and the one they leave is freed.
    void Load(long long position, int n) {
        if (Ended || position + n <= ChunkStart + ChunkFrames)
            return;
        const long long kept = std::max(0LL, ChunkStart + ChunkFrames - position);
        const TPieceRing::TPiece& next = *Ahead->Full();
        float* startL = next.Samples + std::size_t(Room - kept);
        float* startR = startL + Row;
        if (ChunkL) {
            const std::size_t from = std::size_t(ChunkFrames - kept);
            std::copy_n(ChunkL + from, std::size_t(kept), startL);
            std::copy_n(ChunkR + from, std::size_t(kept), startR);
            Ahead->Free();
        }
        ChunkL = startL;
        ChunkR = startR;
        ChunkStart = position;
        ChunkFrames = kept + next.Frames;
        if (next.Last) {
            Ended = true;
            Length = std::min(Length, ChunkStart + ChunkFrames);
        }
    }

    // The plug-in's inputs for the loaded frames [Position, Position + N): the rows themselves
    // where the input holds them all, else Spare (two rows of N) with what it holds and silence
    // after.
    void Inputs(long long position, int n, float* const (&spare)[2], float* (&inputs)[2]) const {
        const int inside = int(std::clamp<long long>(Length - position, 0, n));
        const std::size_t at = std::size_t(position - ChunkStart);
        if (inside == n) {
            inputs[0] = ChunkL + at;
            inputs[1] = ChunkR + at;
            return;
        }
        for (int c = 0; c < 2; ++c) {
            if (inside > 0)
                std::copy_n((c == 0 ? ChunkL : ChunkR) + at, inside, spare[c]);
            std::fill(spare[c] + inside, spare[c] + n, 0.0f);
            inputs[c] = spare[c];
        }
    }

private:
    // Chunks the thread may have read beyond the loop's.
    static constexpr int kChunksAhead = 2;

    // Channels `left` and `right` of frameCount interleaved frames of Count channels into the
    // rows at `into` and `into + stride`. A stereo file's constant step lets the compiler
    // vectorise the split.
    void SplitChannels(const float* frames, long long frameCount, int left, int right,
                       float* into, std::size_t stride) const {
        const std::size_t width = std::size_t(Count);
        float* intoL = into;
        float* intoR = into + stride;
        const auto split = [&](auto step) {
            for (long long i = 0; i < frameCount; ++i) {
                intoL[i] = frames[std::size_t(i) * step + std::size_t(left)];
                intoR[i] = frames[std::size_t(i) * step + std::size_t(right)];
            }
        };
        if (width == 2 && left == 0 && right == 1)
            split(std::integral_constant<std::size_t, 2>{});
        else
            split(width);
    }

    // On the ring's worker: each chunk split into the rows of a buffer after Room frames, until a
    // short read.
    void ReadAhead(TPieceRing& ring, TAudioReader& reader, int left, int right) {
        while (float* buffer = ring.Empty()) {
            const long long got = reader.Read(Interleaved.data(), kChunkFrames);
            SplitChannels(Interleaved.data(), got, left, right, buffer + Room, Row);
            ring.Hand(got, got < kChunkFrames);
            if (got < kChunkFrames)
                return;
        }
    }

    int Rate, Count;
    SampleFormat Kind;
    long long Length;
    long long Room = 0; // frames in front of each chunk for the end of the one before (a block)
    std::size_t Row;    // floats of one channel's row
    std::vector<float> Interleaved; // the worker's chunk as read
    std::vector<float> DemoRows;    // the demo loop's two rows
    float* ChunkL = nullptr;
    float* ChunkR = nullptr;
    long long ChunkStart = 0, ChunkFrames = 0; // the frames the chunk holds
    bool Ended = false;
    // Declared last: its worker is stopped and joined before the fields it uses go.
    std::unique_ptr<TPieceRing> Ahead;
};

// A sample's magnitude as its bits: ordered as the magnitudes are, with infinities and NaN
// above every finite value. Integer maxima (signed: SSE2 compares those) make the level loops
// plain ones the compiler vectorises.
std::int32_t MagnitudeBits(float sample) {
    return std::bit_cast<std::int32_t>(sample) & 0x7fffffff;
}
constexpr std::int32_t kInfinityBits = 0x7f800000;
constexpr std::int32_t kSilenceBits = std::bit_cast<std::int32_t>(kSilenceLevel);

std::int32_t PeakBits(const float* left, const float* right, int n) {
    std::int32_t peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::max(MagnitudeBits(left[i]), MagnitudeBits(right[i])));
    return peak;
}

// How many of the last frames of [0, N) lie below the silence level in both channels.
int SilentFramesAtEnd(const float* left, const float* right, int n) {
    int i = n;
    while (i > 0 &&
           std::max(MagnitudeBits(left[i - 1]), MagnitudeBits(right[i - 1])) < kSilenceBits)
        --i;
    return n - i;
}

// The block loop's lengths, in frames, and what it found.
struct TRenderRun {
    long long InputFrames = 0;
    long long Latency = 0;    // output frames dropped at the start (the compensated latency)
    long long FeedFrames = 0; // input followed by Latency frames of silence
    long long MaxTail = 0;
    long long SilenceNeeded = 0; // silent frames that end a tail (without --tail)
    bool FixedTail = false;      // --tail: the tail runs its whole length
    long long Position = 0, SilentRun = 0;
    long long OutputFrames = 0;
    std::int32_t PeakBits = 0; // the output's largest magnitude (MagnitudeBits)
    bool NotANumber = false;   // the plug-in produced a NaN or an infinity
    double Seconds = 0.0;      // wall-clock time of the loop, without its waits for the writer

    float Peak() const { return std::bit_cast<float>(PeakBits); }
    bool TailCutWhileSounding() const {
        return !FixedTail && Position - FeedFrames >= MaxTail && SilentRun < SilenceNeeded;
    }
};

// The output on its way to the file: the frames the render keeps, watched for the tail's end and
// handed, a row per channel, in the writer's pieces (so an Ogg file is the one WriteAudioFile
// makes of the same samples) to a thread of its own. That thread measures each piece for the
// summary, interleaves it and writes it. The loop waits only when the writer is still on the
// piece two before the one just handed. What the writer throws comes back at the next hand-off or
// at Finish. From a piece holding a sample that is not a number on, nothing more is written (the
// render fails once the audio is done).
class TOutputStream {
public:
    explicit TOutputStream(TAudioWriter& writer)
        : Interleaved(std::size_t(kRow) * 2), Behind(kPiecesBehind + 1, std::size_t(kRow) * 2) {
        Behind.Start([this, &writer] { WriteBehind(writer); });
    }

    void Take(TRenderRun& run, const float* left, const float* right, int n) {
        const int silent = SilentFramesAtEnd(left, right, n);
        run.SilentRun = silent == n ? run.SilentRun + n : silent;
        run.OutputFrames += n;
        while (n > 0) {
            if (!Pending)
                Pending = NextBuffer();
            const int count = int(std::min<long long>(n, kRow - PendingFrames));
            std::copy_n(left, count, Pending + PendingFrames);
            std::copy_n(right, count, Pending + kRow + PendingFrames);
            left += count;
            right += count;
            n -= count;
            PendingFrames += count;
            if (PendingFrames == kRow)
                Hand(false);
        }
    }

    // Hands the last frames and waits until the writer has been through every piece; throws
    // what it threw. Then the output's largest magnitude and whether a sample was not a number
    // go to Run.
    void Finish(TRenderRun& run) {
        Hand(true);
        const auto start = std::chrono::steady_clock::now();
        Behind.Finish();
        WaitSeconds += Since(start);
        run.PeakBits = Peak;
        run.NotANumber = Peak >= kInfinityBits;
    }

    // The wall-clock time the loop waited for the writer.
    double WaitSeconds = 0.0;

private:
    // Pieces the writer may still have to write when the loop wants a buffer for the next.
    static constexpr int kPiecesBehind = 2;
    // Frames of a piece; each buffer holds the left row, then the right.
    static constexpr long long kRow = TAudioWriter::kPieceFrames;

    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // On the ring's worker: the pieces in the order handed, up to the last. The disk starts on
    // each piece once it is written, so the flush in Commit finds little left to wait for.
    void WriteBehind(TAudioWriter& writer) {
        while (const TPieceRing::TPiece* piece = Behind.Full()) {
            const float* left = piece->Samples;
            const float* right = left + kRow;
            const int frames = int(piece->Frames);
            Peak = std::max(Peak, PeakBits(left, right, frames));
            if (Peak < kInfinityBits) {
                for (int i = 0; i < frames; ++i) {
                    Interleaved[2 * std::size_t(i)] = left[i];
                    Interleaved[2 * std::size_t(i) + 1] = right[i];
                }
                writer.Write(Interleaved.data(), frames);
                writer.StartWriteback();
            }
            const bool last = piece->Last;
            Behind.Free();
            if (last)
                return;
        }
    }

    float* NextBuffer() {
        const auto start = std::chrono::steady_clock::now();
        float* buffer = Behind.Empty();
        WaitSeconds += Since(start);
        return buffer;
    }

    void Hand(bool last) {
        if (!Pending)
            Pending = NextBuffer();
        Behind.Hand(PendingFrames, last);
        Pending = nullptr;
        PendingFrames = 0;
    }

    std::vector<float> Interleaved; // the writer's piece, interleaved
    std::int32_t Peak = 0;          // the writer's largest magnitude so far (MagnitudeBits)
    float* Pending = nullptr;       // the buffer being filled, from the ring
    long long PendingFrames = 0;
    // Declared last: its worker is stopped and joined before the fields it uses go.
    TPieceRing Behind;
};

// Feeds the input (then silence) through the plug-in block by block until the tail has ended:
// its whole length with --tail, else once the output stayed silent long enough or at the cap.
// The output goes to Writer as it comes.
void RunBlocks(TPluginHost& host, TInputFeed& input, int block, const TRenderJob& job,
               TRenderRun& run, TAudioWriter& writer) {
    const std::size_t frames = std::size_t(block);
    std::vector<float> spareL(frames), spareR(frames), outL(frames), outR(frames);
    float* const spare[2] = {spareL.data(), spareR.data()};
    TOutputStream output(writer);
    TProgress progress(isatty(fileno(stderr)) != 0);
    const auto start = std::chrono::steady_clock::now();
    long long& position = run.Position;
    while (true) {
        input.Load(position, block);
        if (input.Frames() < run.InputFrames) {
            run.InputFrames = input.Frames();
            run.FeedFrames = run.InputFrames + run.Latency;
        }
        const long long tailDone = std::max(0LL, position - run.FeedFrames);
        if (position >= run.FeedFrames) {
            if (tailDone >= run.MaxTail)
                break;
            if (!run.FixedTail && run.SilentRun >= run.SilenceNeeded)
                break;
        }
        const int n = int(std::min<long long>(
            block, position < run.FeedFrames ? run.FeedFrames - position : run.MaxTail - tailDone));
        float* inputs[2];
        input.Inputs(position, n, spare, inputs);
        for (const auto& hook : job.BeforeBlock)
            hook(position, n);
        float* outputs[2] = {outL.data(), outR.data()};
        host.Process(inputs, outputs, n);
        // The first Latency frames of the stream are dropped.
        const int skip = int(std::clamp<long long>(run.Latency - position, 0, n));
        output.Take(run, outL.data() + skip, outR.data() + skip, n - skip);
        position += n;
        progress.Show(double(position), double(run.FeedFrames + (run.FixedTail ? run.MaxTail : 0)));
    }
    output.Finish(run);
    progress.Finish();
    // The writer's thread takes the writing out of the loop; the time the loop still waited for
    // it is taken off, so the figure stays the time to read and process. The waits for the
    // reader stay in, as the reads themselves did when they ran in the loop: a disk slower than
    // the plug-in sets the pace of the render.
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                  output.WaitSeconds;
}

// The summary line and the warnings about what was written.
void ReportRendered(const TRenderJob& job, const TRenderRun& run, const std::string& outputPath,
                    SampleFormat sampleFormat, const std::string& formatText, long long reported,
                    bool compensate, double tailCap) {
    const double audioSeconds = double(run.OutputFrames) / job.SampleRate;
    const std::string latencyText = reported == 0
                                        ? ""
                                        : ", the plug-in's latency of " + std::to_string(reported) +
                                              " frames " + (compensate ? "compensated" : "kept");
    std::printf("rendered %lld frames (%.2f s, %lld of tail) at %d Hz (%s rate) to %s, %s%s: "
                "peak %.1f dBFS, %.1fx realtime\n",
                run.OutputFrames, audioSeconds, run.OutputFrames - run.InputFrames, job.SampleRate,
                job.Demo ? "the demo's" : "the input's", outputPath.c_str(), formatText.c_str(),
                latencyText.c_str(), run.Peak() > 0 ? 20.0 * std::log10(run.Peak()) : -INFINITY,
                run.Seconds > 0 ? audioSeconds / run.Seconds : 0.0);
    if (run.TailCutWhileSounding())
        job.Warn("the tail was cut at its " + FormatReal(tailCap) +
                 " s cap while still sounding; give --max-tail or --tail SECONDS for a longer "
                 "one");
    if (run.Peak() > 1.0f) {
        const bool keptInFloat =
            sampleFormat == SampleFormat::Float32 && HasSampleFormat(outputPath);
        job.Warn("the output peaks at " + DecibelText(run.Peak()) + ", above full scale (" +
                 (keptInFloat ? "kept in the float file, clipped by most players"
                              : "clipped in the file") +
                 "); lower \"Volume\" or the units' gains");
    }
}

int RunRender(const TCommandLine& line) {
    const std::string inputPath = line.Arguments.size() == 2 ? line.Arguments[0] : "";
    const std::string outputPath = line.Arguments.back();
    if (const std::optional<int> refused = RefuseOutput(line, inputPath, outputPath))
        return *refused;
    const std::optional<double> tail = line.Number(kTailOption);
    const double tailCap = tail ? *tail : line.Number(kMaxTailOption).value_or(kMaxTailSeconds);

    const bool demo = inputPath.empty();
    THostOptions hostOptions = line.Host();
    std::optional<AudioData> loop;
    std::optional<TAudioReader> reader;
    if (demo)
        loop = MakeDemoLoop(44100, line.Number(kDemoSecondsOption).value_or(kDefaultDemoSeconds));
    else
        reader.emplace(inputPath);
    const auto [left, right] = ChooseChannels(line, demo ? loop->Channels : reader->Channels(),
                                              demo ? std::string("the demo loop") : inputPath);
    TInputFeed input = demo ? TInputFeed(*loop, left, right)
                            : TInputFeed(*reader, hostOptions.BlockSize, left, right);
    TRenderRun run;
    const auto [sampleFormat, formatText] = ChooseFormat(line, input.Format(), demo, outputPath);
    run.InputFrames = input.Frames();
    hostOptions.SampleRate = float(input.SampleRate());
    const std::string pluginPath = line.PluginPath();
    const std::unique_ptr<TPluginHost> plugin = LoadPlugin(pluginPath, hostOptions);
    TPluginHost& host = *plugin;
    if (host.OutputCount() < 2)
        throw THostError(pluginPath + ": the plug-in has fewer than two outputs");
    host.SetTempo(line.Number(kTempoOption).value_or(120.0));
    host.Open();
    host.StartSession();
    TParamCatalog params(host);
    TRenderJob job{line, host, params, demo, input.SampleRate(), run.InputFrames, {}, {}};
    for (const TRenderStep& step : kRenderSteps)
        if (step.Prepare)
            step.Prepare(job);

    // The plug-in's output runs its reported latency behind its input. Compensated, the input
    // is followed by that many frames of silence and the output's first frames are dropped, so
    // OUT lines up with IN and keeps its whole tail (a host's export does the same).
    const long long reported = std::clamp<long long>(host.Latency(), 0, 10LL * job.SampleRate);
    const bool compensate = !line.Has(kNoLatencyOption);
    run.Latency = compensate ? reported : 0;
    run.FeedFrames = run.InputFrames + run.Latency;
    run.MaxTail = (long long)(std::llround(tailCap * job.SampleRate));
    run.SilenceNeeded = (long long)(kSilenceSeconds * job.SampleRate);
    run.FixedTail = tail.has_value();
    // The output is written as it comes, to a file that takes OUT's place only when complete.
    TAudioWriter writer(outputPath, job.SampleRate, 2, sampleFormat);
    RunBlocks(host, input, hostOptions.BlockSize, job, run, writer);
    // Known once read: a header may give more frames than the file holds, or no length at all.
    if (!job.Demo && run.InputFrames == 0)
        job.Warn(inputPath + " holds no audio frames; the output is only the plug-in's tail");
    for (const auto& hook : job.AfterAudio)
        hook(run.Position);
    for (const TRenderStep& step : kRenderSteps)
        if (step.Finish)
            step.Finish(job);
    host.StopSession();

    if (run.NotANumber)
        throw std::runtime_error("the plug-in produced a sample that is not a number");
    writer.Commit();
    ReportRendered(job, run, outputPath, sampleFormat, formatText, reported, compensate, tailCap);
    return kExitSuccess;
}

} // namespace

void TRenderJob::Warn(const std::string& Message) const {
    Report(kRenderVerb, "warning: " + Message);
}

const TVerb kRenderVerb = {
    "render",
    "render [OPTIONS] [IN] OUT",
    "run an audio file (or the built-in demo) through the plug-in",
    "Loads the plug-in as a host does, sets the file's sample rate, runs IN through it in host "
    "blocks, lets the tail ring out and writes OUT at the input's rate (format from the "
    "extension: .wav .aiff .flac .ogg; an extension it cannot write is refused). OUT keeps "
    "the input's sample format (16- or 24-bit integer, or float; FLAC stores float as 24-bit) "
    "unless --bits chooses one. A mono input goes to both plug-in inputs (dual mono); of more "
    "than two channels the first two are rendered, or the pair --channels names, and a note "
    "says which are dropped. The plug-in's reported latency (its initial delay) is compensated "
    "as a host's export does: the output lines up with the input sample for sample and the "
    "tail is rendered in full; --no-latency-compensation keeps the raw stream, which starts "
    "that many frames late. Without IN it renders a generated stereo demo loop through a chain "
    "of reverb, chorus, delay, phaser and EQ. Parameters are set by name or index, in real "
    "units or the display's words with --set (\"Reverb Time=900\", \"Reverb Mode=Big1\", "
    "\"Reverb Mix=50%\") or normalised with --set-norm 23=0.5; `brindle params` lists them. A "
    "number must lie on the parameter's steps; one between them is refused with the nearest "
    "readings. The output file appears only when it is complete; it never replaces IN, nor "
    "any existing file unless --force is given. Warnings on stderr tell about a result that "
    "would surprise: units switched on while \"FxPower\" is off, an input without frames, a "
    "tail cut at its cap, an output above full scale, MIDI events after the end of the render. "
    "The sound can come from a program (--program, by number or name), a bank (--fxb) or a "
    "preset (--fxp) instead of the demo chain, and --save-fxp keeps the sound that was set up "
    "as a preset. A bank restores the program it was saved with (bank list marks it with *), "
    "so --fxb renders that program unless --program names another. MIDI reaches the "
    "plug-in as a host sends it, through effProcessEvents before each block: the events of a "
    "standard MIDI file with --midi, single controllers with --cc 1:7=64@2.5 (channel 1, "
    "controller 7, value 64, at 2.5 s), after a controller map loaded with --map.",
    kRenderOptions,
    1,
    2,
    RunRender,
};

} // namespace brindle::cli
