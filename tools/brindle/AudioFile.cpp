#include "tools/brindle/AudioFile.h"

#include "framework/FileIO.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void putLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A WAV file's format chunk for a non-PCM format (float) ends with a two-byte extension size;
// libsndfile writes the 16-byte PCM form, which readers such as sox warn about. The chunk gets
// the field (0: no extension) and the RIFF size grows by two. Other files are left as they are.
void AddFormatExtensionSize(std::vector<std::uint8_t>& wav) {
    constexpr std::size_t kFormatChunk = 12, kFormatTag = 20, kFormatEnd = 36;
    constexpr std::uint32_t kPcmFormatSize = 16;
    constexpr std::uint8_t kFloatTag = 3;
    if (wav.size() < kFormatEnd || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + kFormatChunk, "fmt ", 4) != 0 ||
        le32(wav, kFormatChunk + 4) != kPcmFormatSize || wav[kFormatTag] != kFloatTag ||
        wav[kFormatTag + 1] != 0)
        return;
    putLe32(wav, kFormatChunk + 4, kPcmFormatSize + 2);
    putLe32(wav, 4, le32(wav, 4) + 2);
    wav.insert(wav.begin() + kFormatEnd, {0, 0});
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error(path + ": " + reason);
}

// A growing byte buffer behind libsndfile's virtual I/O.
struct TMemoryFile {
    std::vector<std::uint8_t> Bytes;
    sf_count_t Position = 0;

    static TMemoryFile& Of(void* user) { return *static_cast<TMemoryFile*>(user); }
    static SF_VIRTUAL_IO Callbacks() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* user) { return sf_count_t(Of(user).Bytes.size()); };
        io.seek = [](sf_count_t offset, int whence, void* user) {
            TMemoryFile& f = Of(user);
            const sf_count_t base = whence == SEEK_CUR   ? f.Position
                                    : whence == SEEK_END ? sf_count_t(f.Bytes.size())
                                                         : 0;
            f.Position = std::max<sf_count_t>(0, base + offset);
            return f.Position;
        };
        io.read = [](void* ptr, sf_count_t count, void* user) {
            TMemoryFile& f = Of(user);
            const sf_count_t size = sf_count_t(f.Bytes.size());
            const sf_count_t n = std::clamp<sf_count_t>(size - f.Position, 0, count);
            std::copy_n(f.Bytes.data() + f.Position, n, static_cast<std::uint8_t*>(ptr));
            f.Position += n;
            return n;
        };
        io.write = [](const void* ptr, sf_count_t count, void* user) {
            TMemoryFile& f = Of(user);
            const std::size_t end = std::size_t(f.Position + count);
            if (end > f.Bytes.size())
                f.Bytes.resize(end);
            std::copy_n(static_cast<const std::uint8_t*>(ptr), count, f.Bytes.data() + f.Position);
            f.Position += count;
            return count;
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

AudioData ReadAudioFile(const std::string& path) {
    if (!std::filesystem::exists(path))
        fail(path, "no such file");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        fail(path, std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
    AudioData data;
    data.SampleRate = info.samplerate;
    data.Channels = info.channels;
    data.Format = formatOf(info.format & SF_FORMAT_SUBMASK);
    if (info.channels < 1 || info.samplerate < 1000) {
        sf_close(file);
        fail(path, "unsupported channel count or sample rate");
    }
    data.Interleaved.resize(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, data.Interleaved.data(), info.frames);
    sf_close(file);
    data.Interleaved.resize(std::size_t(std::max<sf_count_t>(got, 0)) * std::size_t(info.channels));
    return data;
}

void WriteAudioFile(const std::string& path, const AudioData& data, SampleFormat format) {
    const ContainerEntry* container = findContainer(path);
    if (!container)
        fail(path, "unknown output format (use .wav, .aiff, .flac or .ogg)");
    SF_INFO info{};
    info.samplerate = data.SampleRate;
    info.channels = data.Channels;
    const int major =
        container->major == SF_FORMAT_WAV ? wavContainerFor(format) : container->major;
    info.format = major | subtypeFor(container->major, format);
    if (!sf_format_check(&info))
        fail(path, "this container cannot hold that sample format");

    // The file is made in memory and then written safely: a failed write names the system's
    // reason and leaves neither a partial file nor a damaged old one.
    TMemoryFile memory;
    SF_VIRTUAL_IO io = TMemoryFile::Callbacks();
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file)
        fail(path, std::string("cannot write (") + sf_strerror(nullptr) + ")");
    const sf_count_t frames = data.Frames();
    const sf_count_t written = sf_writef_float(file, data.Interleaved.data(), frames);
    const int closeError = sf_close(file);
    if (written != frames || closeError != 0)
        fail(path, "cannot encode the audio");
    if (major == SF_FORMAT_WAV)
        AddFormatExtensionSize(memory.Bytes);
    WriteFileAtomically(path, memory.Bytes);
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
