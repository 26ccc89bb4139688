#include "dsp/WaveTables.h"

#include "dsp/DSPControl.h"
#include "dsp/VectorTypes.h"
#include "resources/Resources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

namespace brindle {

namespace {

constexpr int kSineId = 6;
constexpr int kSpareEntries = 100; // zero entries beyond every table
constexpr char kBlobMagic[4] = {'B', 'R', 'W', 'T'};

struct TWaveSlot {
    TAlignedBuffer Buffer;
    std::atomic<const double*> Table{nullptr};

    // Room for a table of Size entries and its zero entries beyond: the caller writes the
    // first Size.
    double* Prepare(int Size) {
        Buffer.AllocateForOverwrite(std::size_t(Size + kSpareEntries) * sizeof(double));
        std::fill_n(Buffer.Data() + Size, kSpareEntries, 0.0);
        return Buffer.Data();
    }
};

// SmoothWave's passes on entries of type T: double, or a pair of doubles for two tables at once,
// each lane doing exactly the operations of the single table. Each neighbouring pair (left,
// right) becomes (0.9 left + 0.1 right, 0.1 left + 0.9 right); the new right entry is the next
// pair's left, kept in a register.
template <class T> void smoothPasses(T* Table, int N, int Passes) {
    if (N < 2)
        return;
    for (int pass = 0; pass < Passes; ++pass) {
        T left = Table[0];
        for (int i = 0; i + 1 < N; ++i) {
            const T right = Table[i + 1];
            Table[i] = 0.9 * left + 0.1 * right;
            left = 0.1 * left + 0.9 * right;
        }
        const T first = Table[0];
        Table[N - 1] = 0.9 * left + 0.1 * first;
        Table[0] = 0.1 * left + 0.9 * first;
    }
}

// Passes smoothing passes over two tables of N entries at once, interleaved in two lanes.
void smoothPair(double* A, double* B, int N, int Passes) {
    std::vector<TDoublePair> lanes(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i)
        lanes[std::size_t(i)] = TDoublePair{A[i], B[i]};
    smoothPasses(lanes.data(), N, Passes);
    for (int i = 0; i < N; ++i) {
        A[i] = lanes[std::size_t(i)][0];
        B[i] = lanes[std::size_t(i)][1];
    }
}

void finishWave(const TWaveRecipe& Recipe, double* Table) {
    switch (Recipe.Finish) {
    case TWaveFinish::Normalize:
        NormalizePeak(Table, Recipe.Size);
        break;
    case TWaveFinish::Scale13:
        for (int i = 0; i < Recipe.Size; ++i)
            Table[i] *= 1.3;
        break;
    case TWaveFinish::Raw:
        break;
    }
}

bool sameRecipe(const TWaveRecipe& a, const TWaveRecipe& b) {
    return a.Size == b.Size && a.Fill == b.Fill && a.SmoothPasses == b.SmoothPasses &&
           a.Finish == b.Finish;
}

// Built by the first request and freed when the library unloads. Tables the library carries are
// published by the constructor and served from the library's read-only data; the lock only guards
// the generation of any other table. A table is published once and never changes. Waves of the
// same recipe share the table of the first of them.
struct TWaveRegistry {
    TWaveRegistry() {
        for (int id = 0; id < kWaveCount; ++id)
            Owner[std::size_t(id)] = WaveTableOwner(id);
        PublishCarried();
    }

    // Every table the library carries, in place. A table the resource lacks, or one not on a
    // boundary a double may be read at, is left to be generated.
    void PublishCarried() {
        const std::span<const std::uint8_t> carried = FindResource("WAVETABLES");
        for (int id = 0; id < kWaveCount; ++id) {
            if (Owner[std::size_t(id)] != id)
                continue;
            const std::span<const std::uint8_t> entries = WaveTableIn(carried, id);
            if (entries.empty() ||
                reinterpret_cast<std::uintptr_t>(entries.data()) % alignof(double) != 0)
                continue;
            Slots[std::size_t(id)].Table.store(reinterpret_cast<const double*>(entries.data()),
                                               std::memory_order_release);
        }
    }

    // Every missing table whose recipe smooths, all at once (the first request for one of them
    // comes with the others' soon after): the smoothing, most of their cost, runs two tables
    // at a time, paired by their numbers of passes. Under GenerateLock.
    void GenerateSmoothed() {
        std::vector<int> ids;
        for (int id = 0; id < kWaveCount; ++id)
            if (Owner[std::size_t(id)] == id && WaveRecipe(id).SmoothPasses > 0 &&
                !Slots[std::size_t(id)].Table.load(std::memory_order_relaxed))
                ids.push_back(id);
        std::ranges::sort(ids, std::greater{}, [](int id) { return WaveRecipe(id).SmoothPasses; });
        for (int id : ids) {
            const TWaveRecipe& recipe = WaveRecipe(id);
            recipe.Fill(Slots[std::size_t(id)].Prepare(recipe.Size), recipe.Size);
        }
        for (std::size_t k = 0; k < ids.size(); k += 2) {
            const TWaveRecipe& first = WaveRecipe(ids[k]);
            double* table = Slots[std::size_t(ids[k])].Buffer.Data();
            int done = 0; // passes the first table has had
            if (k + 1 < ids.size() && WaveRecipe(ids[k + 1]).Size == first.Size) {
                const TWaveRecipe& second = WaveRecipe(ids[k + 1]);
                done = second.SmoothPasses; // no more than the first's: sorted
                smoothPair(table, Slots[std::size_t(ids[k + 1])].Buffer.Data(), first.Size, done);
            } else if (k + 1 < ids.size()) {
                const TWaveRecipe& second = WaveRecipe(ids[k + 1]);
                SmoothWave(Slots[std::size_t(ids[k + 1])].Buffer.Data(), second.Size,
                           second.SmoothPasses);
            }
            SmoothWave(table, first.Size, first.SmoothPasses - done);
        }
        for (int id : ids) {
            TWaveSlot& slot = Slots[std::size_t(id)];
            finishWave(WaveRecipe(id), slot.Buffer.Data());
            slot.Table.store(slot.Buffer.Data(), std::memory_order_release);
        }
    }

    std::mutex GenerateLock;
    std::array<TWaveSlot, kWaveCount> Slots;
    std::array<int, kWaveCount> Owner; // the id whose slot holds the table of each id
};

TWaveRegistry& registry() {
    static TWaveRegistry instance;
    return instance;
}

int servedId(int Id) {
    return Id < 0 || Id >= kWaveCount ? kSineId : Id;
}

} // namespace

int WaveSize(int Id) {
    return WaveRecipe(servedId(Id)).Size;
}

const double* WaveTable(int Id, int& Size) {
    Id = servedId(Id);
    Size = WaveRecipe(Id).Size;
    Id = registry().Owner[std::size_t(Id)];
    TWaveSlot& slot = registry().Slots[std::size_t(Id)];
    if (const double* table = slot.Table.load(std::memory_order_acquire))
        return table;

    std::lock_guard<std::mutex> guard(registry().GenerateLock);
    if (const double* table = slot.Table.load(std::memory_order_relaxed))
        return table;
    if (WaveRecipe(Id).SmoothPasses > 0) {
        registry().GenerateSmoothed();
        return slot.Table.load(std::memory_order_relaxed);
    }
    GenerateWave(Id, slot.Prepare(Size));
    slot.Table.store(slot.Buffer.Data(), std::memory_order_release);
    return slot.Buffer.Data();
}

int WaveTableOwner(int Id) {
    Id = servedId(Id);
    int first = 0;
    while (!sameRecipe(WaveRecipe(first), WaveRecipe(Id)))
        ++first;
    return first;
}

void GenerateWave(int Id, double* Table) {
    const TWaveRecipe& recipe = WaveRecipe(servedId(Id));
    recipe.Fill(Table, recipe.Size);
    SmoothWave(Table, recipe.Size, recipe.SmoothPasses);
    finishWave(recipe, Table);
}

namespace {

void appendWord(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
    for (int shift = 0; shift < 32; shift += 8)
        Out.push_back(std::uint8_t(Value >> shift));
}

std::uint32_t wordAt(std::span<const std::uint8_t> Bytes, std::size_t At) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = value << 8 | Bytes[At + std::size_t(k)];
    return value;
}

} // namespace

std::vector<std::uint8_t> WaveTablesBlob() {
    std::vector<std::uint8_t> blob(std::begin(kBlobMagic), std::end(kBlobMagic));
    appendWord(blob, std::uint32_t(kSpareEntries));
    std::vector<double> table;
    for (int id = 0; id < kWaveCount; ++id) {
        if (WaveTableOwner(id) != id)
            continue;
        const int size = WaveRecipe(id).Size;
        table.assign(std::size_t(size + kSpareEntries), 0.0);
        GenerateWave(id, table.data());
        appendWord(blob, std::uint32_t(id));
        appendWord(blob, std::uint32_t(size));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
        blob.insert(blob.end(), bytes, bytes + table.size() * sizeof(double));
    }
    return blob;
}

std::span<const std::uint8_t> WaveTableIn(std::span<const std::uint8_t> Blob, int Id) {
    constexpr std::size_t kHeader = sizeof kBlobMagic + 4;
    if (Id < 0 || Id >= kWaveCount || Blob.size() < kHeader ||
        std::memcmp(Blob.data(), kBlobMagic, sizeof kBlobMagic) != 0 ||
        wordAt(Blob, sizeof kBlobMagic) != kSpareEntries)
        return {};
    std::size_t at = kHeader;
    while (Blob.size() - at >= 8) {
        const std::uint32_t id = wordAt(Blob, at), size = wordAt(Blob, at + 4);
        at += 8;
        const std::size_t bytes = (std::size_t(size) + kSpareEntries) * sizeof(double);
        if (bytes > Blob.size() - at)
            return {}; // cut short
        if (id == std::uint32_t(Id))
            return std::int64_t(size) == WaveRecipe(Id).Size ? Blob.subspan(at, bytes)
                                                             : std::span<const std::uint8_t>();
        at += bytes;
    }
    return {};
}

void NormalizePeak(double* Table, int N) {
    // Running peaks in lanes side by side, then the largest of them: the same value as one
    // running peak, since the largest magnitude does not depend on the order. As fmax: a NaN
    // entry is passed over (it compares false, and the lane keeps its peak).
    const TDoublePair signBits = {-0.0, -0.0};
    TDoublePair a = {0.0, 0.0}, b = {0.0, 0.0};
    int i = 0;
    for (; i + 4 <= N; i += 4) {
        TDoublePair x, y;
        std::memcpy(&x, Table + i, sizeof x);
        std::memcpy(&y, Table + i + 2, sizeof y);
        x = TDoublePair(TInt64Pair(x) & ~TInt64Pair(signBits)); // magnitudes
        y = TDoublePair(TInt64Pair(y) & ~TInt64Pair(signBits));
        a = a < x ? x : a;
        b = b < y ? y : b;
    }
    double peak = std::max(std::max(a[0], a[1]), std::max(b[0], b[1]));
    for (; i < N; ++i)
        peak = std::max(peak, std::fabs(Table[i]));
    if (peak <= 0.0)
        return;
    const double scale = 1.0 / peak;
    for (int k = 0; k < N; ++k)
        Table[k] *= scale;
}

void SmoothWave(double* Table, int N, int Passes) {
    smoothPasses(Table, N, Passes);
}

} // namespace brindle
