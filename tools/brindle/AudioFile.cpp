#include "tools/brindle/AudioFile.h"

#include "framework/FileIO.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace brindle::cli {
namespace {

struct ContainerEntry {
    const char* extension;
    int major;
};

constexpr ContainerEntry kContainers[] = {
    {".wav", SF_FORMAT_WAV},   {".aif", SF_FORMAT_AIFF}, {".aiff", SF_FORMAT_AIFF},
    {".flac", SF_FORMAT_FLAC}, {".ogg", SF_FORMAT_OGG},
};

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext;
}

const ContainerEntry* findContainer(const std::string& path) {
    const std::string ext = lowerExtension(path);
    for (const ContainerEntry& entry : kContainers)
        if (ext == entry.extension)
            return &entry;
    return nullptr;
}

int subtypeFor(int major, SampleFormat format) {
    if (major == SF_FORMAT_OGG)
        return SF_FORMAT_VORBIS;
    if (major == SF_FORMAT_FLAC && format == SampleFormat::Float32)
        return SF_FORMAT_PCM_24;
    switch (format) {
    case SampleFormat::Float32:
        return SF_FORMAT_FLOAT;
    case SampleFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    }
    return SF_FORMAT_FLOAT;
}

// The container a WAV file of Format is written in: more than 16 integer bits call for the
// extensible format; float keeps the plain header (which AddFormatExtensionSize completes).
int wavContainerFor(SampleFormat format) {
    return format == SampleFormat::Pcm24 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
}

SampleFormat formatOf(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_ALAC_16:
        return SampleFormat::Pcm16;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
        return SampleFormat::Pcm24;
    default:
        return SampleFormat::Float32;
    }
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void putLe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A WAV file's format chunk for a non-PCM format (float) ends with a two-byte extension size;
// libsndfile writes the 16-byte PCM form, which readers such as sox warn about. The chunk gets
// the field (0: no extension) and the RIFF size grows by two; other files are left as they are.
// The field goes in at kFormatEnd, ahead of everything after the format chunk.
constexpr std::size_t kRiffSize = 4, kFormatChunk = 12, kFormatSize = 16, kFormatTag = 20,
                      kFormatEnd = 36;
constexpr std::uint32_t kPcmFormatSize = 16, kExtensionSizeBytes = 2;

bool LacksFormatExtensionSize(std::span<const std::uint8_t> wav) {
    constexpr std::uint8_t kFloatTag = 3;
    return wav.size() >= kFormatEnd && std::memcmp(wav.data(), "RIFF", 4) == 0 &&
           std::memcmp(wav.data() + kFormatChunk, "fmt ", 4) == 0 &&
           le32(wav, kFormatSize) == kPcmFormatSize && wav[kFormatTag] == kFloatTag &&
           wav[kFormatTag + 1] == 0;
}

// The RIFF and format chunk sizes of a header that gained the extension size field.
void AddFormatExtensionSize(std::span<std::uint8_t> head) {
    putLe32(head, kFormatSize, kPcmFormatSize + kExtensionSizeBytes);
    putLe32(head, kRiffSize, le32(head, kRiffSize) + kExtensionSizeBytes);
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error(path + ": " + reason);
}

// libsndfile's virtual I/O over a file being made. What the library writes while it opens the
// file (the header) is held in memory until Release places it; from then on bytes go straight
// to the file. The file may keep a gap of GapSize bytes at GapAt for a header field the library
// does not write: the library's offset P >= GapAt lies at P + GapSize in the file.
struct TFileSink {
    explicit TFileSink(TAtomicFile& file) : File(file) {}

    TAtomicFile& File;
    std::vector<std::uint8_t> Held;
    bool Holding = true;
    sf_count_t Position = 0, Size = 0;
    sf_count_t GapAt = 0, GapSize = 0;
    int Error = 0; // the errno value of the first failed write; later writes are dropped

    std::uint64_t Place(sf_count_t at) const {
        return std::uint64_t(at < GapAt ? at : at + GapSize);
    }

    // Calls Piece(library offset, file offset, bytes) for the runs of [At, At + Count) the gap
    // does not split.
    template <typename TPiece> void ForRuns(sf_count_t at, sf_count_t count, TPiece piece) const {
        const sf_count_t end = at + count;
        if (at < GapAt && end > GapAt) {
            piece(at, Place(at), GapAt - at);
            at = GapAt;
        }
        if (end > at)
            piece(at, Place(at), end - at);
    }

    sf_count_t Write(const std::uint8_t* data, sf_count_t count) {
        if (Holding) {
            if (std::size_t(Position + count) > Held.size())
                Held.resize(std::size_t(Position + count));
            std::copy_n(data, count, Held.data() + Position);
        } else {
            ForRuns(Position, count, [&](sf_count_t at, std::uint64_t place, sf_count_t bytes) {
                if (Error == 0)
                    Error = File.WriteAt({data + (at - Position), std::size_t(bytes)}, place);
            });
        }
        if (Error != 0)
            return 0;
        Position += count;
        Size = std::max(Size, Position);
        return count;
    }

    sf_count_t Read(std::uint8_t* data, sf_count_t count) {
        count = std::clamp<sf_count_t>(Size - Position, 0, count);
        sf_count_t got = 0;
        if (Holding)
            got = std::copy_n(Held.data() + Position, count, data) - data;
        else
            ForRuns(Position, count, [&](sf_count_t at, std::uint64_t place, sf_count_t bytes) {
                if (got == at - Position)
                    got += std::max(0LL, File.ReadAt({data + got, std::size_t(bytes)}, place));
            });
        Position += got;
        return got;
    }

    // Places the held bytes in the file, with a zeroed gap of GapBytes at Gap (none when 0).
    void Release(sf_count_t gap, sf_count_t gapBytes) {
        Holding = false;
        GapAt = gap;
        GapSize = gapBytes;
        if (GapSize > 0) {
            const std::vector<std::uint8_t> zeros(std::size_t(GapSize), 0);
            Error = File.WriteAt(zeros, std::uint64_t(GapAt));
        }
        const sf_count_t position = Position;
        Position = 0;
        if (Error == 0)
            Write(Held.data(), sf_count_t(Held.size()));
        Position = position;
        Held = {};
    }

    static TFileSink& Of(void* user) { return *static_cast<TFileSink*>(user); }
    static SF_VIRTUAL_IO Callbacks() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* user) { return Of(user).Size; };
        io.seek = [](sf_count_t offset, int whence, void* user) {
            TFileSink& f = Of(user);
            const sf_count_t base = whence == SEEK_CUR   ? f.Position
                                    : whence == SEEK_END ? f.Size
                                                         : 0;
            f.Position = std::max<sf_count_t>(0, base + offset);
            return f.Position;
        };
        io.read = [](void* ptr, sf_count_t count, void* user) {
            return Of(user).Read(static_cast<std::uint8_t*>(ptr), count);
        };
        io.write = [](const void* ptr, sf_count_t count, void* user) {
            return Of(user).Write(static_cast<const std::uint8_t*>(ptr), count);
        };
        io.tell = [](void* user) { return Of(user).Position; };
        return io;
    }
};

} // namespace

bool IsKnownAudioExtension(const std::string& path) {
    return findContainer(path) != nullptr;
}

bool HasSampleFormat(const std::string& path) {
    const ContainerEntry* container = findContainer(path);
    return container && container->major != SF_FORMAT_OGG;
}

bool CanHold(const std::string& path, SampleFormat Format) {
    const ContainerEntry* container = findContainer(path);
    return container && !(container->major == SF_FORMAT_FLAC && Format == SampleFormat::Float32);
}

const char* SampleFormatName(SampleFormat Format) {
    switch (Format) {
    case SampleFormat::Pcm16:
        return "16-bit";
    case SampleFormat::Pcm24:
        return "24-bit";
    case SampleFormat::Float32:
        break;
    }
    return "32-bit float";
}

struct TAudioReader::TState {
    SNDFILE* File = nullptr;
    SF_INFO Info{};
    ~TState() {
        if (File)
            sf_close(File);
    }
};

TAudioReader::TAudioReader(const std::string& Path) : State(std::make_unique<TState>()) {
    if (!std::filesystem::exists(Path))
        fail(Path, "no such file");
    State->File = sf_open(Path.c_str(), SFM_READ, &State->Info);
    if (!State->File)
        fail(Path, std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
    if (State->Info.channels < 1 || State->Info.samplerate < 1000)
        fail(Path, "unsupported channel count or sample rate");
    if (State->Info.frames < 0 || State->Info.frames > kUnknownFrames)
        State->Info.frames = kUnknownFrames;
}

TAudioReader::~TAudioReader() = default;

int TAudioReader::SampleRate() const {
    return State->Info.samplerate;
}

int TAudioReader::Channels() const {
    return State->Info.channels;
}

SampleFormat TAudioReader::Format() const {
    return formatOf(State->Info.format & SF_FORMAT_SUBMASK);
}

long long TAudioReader::Frames() const {
    return State->Info.frames;
}

long long TAudioReader::Read(float* Interleaved, long long Count) {
    return std::max<sf_count_t>(0, sf_readf_float(State->File, Interleaved, Count));
}

struct TAudioWriter::TState {
    std::string Path;
    TAtomicFile File;
    TFileSink Sink{File};
    SF_VIRTUAL_IO Io = TFileSink::Callbacks();
    SNDFILE* Handle = nullptr;
    int Channels = 0;
    bool WidenFormatChunk = false; // the file has a gap for the format's extension size

    explicit TState(const std::string& path) : Path(path), File(path) {}
    ~TState() { Close(); }
    int Close() {
        const int error = Handle ? sf_close(Handle) : 0;
        Handle = nullptr;
        return error;
    }
    // What the sink's failed write or else Reason says, with the temporary file removed.
    [[noreturn]] void Fail(const std::string& reason) {
        Close();
        if (Sink.Error != 0)
            File.Fail("write failed, the old file is unchanged", Sink.Error);
        File.Fail(reason, 0);
    }
};

TAudioWriter::TAudioWriter(const std::string& Path, int SampleRate, int Channels,
                           SampleFormat Format) {
    const ContainerEntry* container = findContainer(Path);
    if (!container)
        fail(Path, "unknown output format (use .wav, .aiff, .flac or .ogg)");
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = Channels;
    const int major =
        container->major == SF_FORMAT_WAV ? wavContainerFor(Format) : container->major;
    info.format = major | subtypeFor(container->major, Format);
    if (!sf_format_check(&info))
        fail(Path, "this container cannot hold that sample format");

    State = std::make_unique<TState>(Path);
    State->Channels = Channels;
    State->Handle = sf_open_virtual(&State->Io, SFM_WRITE, &info, &State->Sink);
    if (!State->Handle)
        State->Fail(std::string("cannot write (") + sf_strerror(nullptr) + ")");
    // Integer samples beyond full scale are clipped to it: converted as they come they would
    // wrap round to the opposite sign (a loud click each), and the FLAC encoder refuses them.
    sf_command(State->Handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The library has written the header: a float WAV's format chunk gets room for its
    // extension size before anything else reaches the file.
    State->WidenFormatChunk = major == SF_FORMAT_WAV && LacksFormatExtensionSize(State->Sink.Held);
    State->Sink.Release(kFormatEnd, State->WidenFormatChunk ? kExtensionSizeBytes : 0);
}

TAudioWriter::~TAudioWriter() = default;

void TAudioWriter::Write(const float* Interleaved, long long Frames) {
    for (long long done = 0; done < Frames; done += kPieceFrames) {
        const long long piece = std::min(kPieceFrames, Frames - done);
        const float* samples = Interleaved + std::size_t(done) * std::size_t(State->Channels);
        if (sf_writef_float(State->Handle, samples, piece) != piece || State->Sink.Error != 0)
            State->Fail("cannot encode the audio");
    }
}

void TAudioWriter::StartWriteback() {
    State->File.StartWriteback();
}

void TAudioWriter::Commit() {
    if (State->Close() != 0 || State->Sink.Error != 0)
        State->Fail("cannot encode the audio");
    if (State->WidenFormatChunk) {
        std::uint8_t head[kFormatTag];
        if (State->File.ReadAt(head, 0) != (long long)sizeof head)
            State->File.Fail("cannot read back the header", errno);
        AddFormatExtensionSize(head);
        if (const int error = State->File.WriteAt(head, 0))
            State->File.Fail("write failed, the old file is unchanged", error);
    }
    State->File.Commit(true);
}

AudioData ReadAudioFile(const std::string& path) {
    TAudioReader reader(path);
    AudioData data;
    data.SampleRate = reader.SampleRate();
    data.Channels = reader.Channels();
    data.Format = reader.Format();
    // Read a piece at a time up to the end the file really has: its header may give more frames
    // than it holds, or no length at all.
    constexpr long long kPiece = 1 << 16;
    const std::size_t width = std::size_t(data.Channels);
    // Room for what the header gives (a damaged header's huge count is not taken at its word).
    constexpr long long kMostReserved = 1LL << 28;
    data.Interleaved.reserve(
        std::size_t(std::min(reader.Frames() + kPiece, kMostReserved / data.Channels)) * width);
    long long got = 0;
    while (true) {
        data.Interleaved.resize(std::size_t(got + kPiece) * width);
        const long long read = reader.Read(data.Interleaved.data() + std::size_t(got) * width,
                                           kPiece);
        got += read;
        if (read < kPiece)
            break;
    }
    data.Interleaved.resize(std::size_t(got) * width);
    return data;
}

void WriteAudioFile(const std::string& path, const AudioData& data, SampleFormat format) {
    TAudioWriter writer(path, data.SampleRate, data.Channels, format);
    writer.Write(data.Interleaved.data(), data.Frames());
    writer.Commit();
}

AudioData MakeDemoLoop(int sampleRate, double seconds) {
    // Two bars at 120 BPM, repeated: a kick on every beat, a hat on the off-beats, a bass line
    // and a sustained chord panned apart.
    AudioData data;
    data.SampleRate = sampleRate;
    data.Channels = 2;
    data.Format = SampleFormat::Pcm24; // written as a 24-bit file unless asked otherwise
    const long long frames = (long long)(seconds * sampleRate);
    data.Interleaved.assign(std::size_t(frames) * 2, 0.0f);
    const double beat = 0.5;
    const double bassNotes[] = {45, 45, 48, 43, 45, 45, 50, 52}; // one per beat
    const double chord[] = {57, 60, 64};
    auto noteHz = [](double n) { return 440.0 * std::exp2((n - 69.0) / 12.0); };
    std::uint32_t noise = 12345;
    for (long long i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        const int beatIndex = int(t / beat);
        const double inBeat = t - beatIndex * beat;
        const double kick =
            std::sin(2 * M_PI * (50.0 * inBeat + 60.0 * (1 - std::exp(-inBeat * 30)) / 30)) *
            std::exp(-inBeat * 12.0);
        noise = noise * 1664525u + 1013904223u;
        const double white = (noise >> 8) / double(1 << 24) * 2.0 - 1.0;
        const double offBeat = inBeat - beat * 0.5;
        const double hat = offBeat >= 0 ? white * std::exp(-offBeat * 60.0) * 0.3 : 0.0;
        const double bassPhase = std::fmod(t * noteHz(bassNotes[beatIndex % 8]), 1.0);
        const double bass = (2.0 * bassPhase - 1.0) * 0.25 * std::exp(-inBeat * 3.0);
        double pad = 0.0;
        for (double n : chord)
            pad += std::sin(2 * M_PI * noteHz(n) * t);
        pad *= 0.06;
        const double left = 0.5 * kick + hat * 0.7 + bass + pad * 1.3;
        const double right = 0.5 * kick + hat * 1.0 + bass + pad * 0.7;
        data.Interleaved[2 * i] = float(left * 0.8);
        data.Interleaved[2 * i + 1] = float(right * 0.8);
    }
    return data;
}

} // namespace brindle::cli
