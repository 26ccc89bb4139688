#include "dsp/WaveTables.h"

#include "dsp/DSPControl.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace brindle {

namespace {

constexpr int kSineId = 6;
constexpr int kSpareEntries = 100; // zero entries beyond every table

struct TWaveSlot {
    TAlignedBuffer Buffer;
    std::atomic<const double*> Table{nullptr};
};

bool sameRecipe(const TWaveRecipe& a, const TWaveRecipe& b) {
    return a.Size == b.Size && a.Fill == b.Fill && a.SmoothPasses == b.SmoothPasses &&
           a.Finish == b.Finish;
}

// Built by the first request and freed when the library unloads. The lock only guards the
// generation of a table; a generated table is published once and never changes. Waves of the
// same recipe share the table of the first of them.
struct TWaveRegistry {
    TWaveRegistry() {
        for (int id = 0; id < kWaveCount; ++id) {
            int first = 0;
            while (!sameRecipe(WaveRecipe(first), WaveRecipe(id)))
                ++first;
            Owner[std::size_t(id)] = first;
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
    slot.Buffer.Allocate(std::size_t(Size + kSpareEntries) * sizeof(double));
    GenerateWave(Id, slot.Buffer.Data());
    slot.Table.store(slot.Buffer.Data(), std::memory_order_release);
    return slot.Buffer.Data();
}

void GenerateWave(int Id, double* Table) {
    const TWaveRecipe& recipe = WaveRecipe(servedId(Id));
    recipe.Fill(Table, recipe.Size);
    if (recipe.SmoothPasses > 0)
        SmoothWave(Table, recipe.Size, recipe.SmoothPasses);
    switch (recipe.Finish) {
    case TWaveFinish::Normalize:
        NormalizePeak(Table, recipe.Size);
        break;
    case TWaveFinish::Scale13:
        for (int i = 0; i < recipe.Size; ++i)
            Table[i] *= 1.3;
        break;
    case TWaveFinish::Raw:
        break;
    }
}

void NormalizePeak(double* Table, int N) {
    double peak = 0.0;
    for (int i = 0; i < N; ++i)
        peak = std::max(peak, std::fabs(Table[i])); // as fmax: a NaN entry is passed over
    if (peak <= 0.0)
        return;
    const double scale = 1.0 / peak;
    for (int i = 0; i < N; ++i)
        Table[i] *= scale;
}

void SmoothWave(double* Table, int N, int Passes) {
    if (N < 2)
        return;
    // Each neighbouring pair (left, right) becomes (0.9 left + 0.1 right, 0.1 left + 0.9 right),
    // both entries in one two-lane step; the pair's new right entry is the next pair's left.
    const TDoublePair keep = {0.9, 0.1}, take = {0.1, 0.9};
    auto blend = [&](double left, double right) {
        return TDoublePair{left, left} * keep + TDoublePair{right, right} * take;
    };
    for (int pass = 0; pass < Passes; ++pass) {
        double left = Table[0];
        for (int i = 0; i + 1 < N; ++i) {
            const TDoublePair pair = blend(left, Table[i + 1]);
            Table[i] = pair[0];
            left = pair[1];
        }
        const TDoublePair last = blend(left, Table[0]);
        Table[N - 1] = last[0];
        Table[0] = last[1];
    }
}

} // namespace brindle
