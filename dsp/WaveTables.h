#pragma once
// The wave registry: the 120 wave tables the table oscillators play, one per wave id. A table is
// generated the first time it is asked for and then shared, read-only, by every oscillator until
// the library unloads.

#include "dsp/WaveShapes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brindle {

// The table of wave Id and its entry count in Size, generated on first use. Ids outside
// 0 .. 119 are served as id 6 (the sine). Each table has 100 zero entries beyond Size.
// Any thread may ask; the first request for an id generates the table under the registry's own
// lock, later requests only read.
const double* WaveTable(int Id, int& Size);

// Entry count of wave Id's table (ids outside 0 .. 119 as id 6).
int WaveSize(int Id);

// Runs wave Id's generator, smoothing and finish into Table (WaveSize(Id) entries), without
// touching the registry.
void GenerateWave(int Id, double* Table);

// The smoothed tables, finished, as the library carries them precomputed (resource
// "SMOOTHEDWAVES", made at build time by tools/wavegen): "BRWV", then per smoothed wave its id
// and entry count (32-bit little-endian) and its entries (doubles in the build machine's order).
// The smoothing passes are most of the cost of making the tables, so the registry copies these
// instead.
std::vector<std::uint8_t> SmoothedWavesBlob();
// The entries of wave Id in Blob (Id's own recipe: same entry count), or an empty span when
// Blob does not hold it, is damaged or is not such a blob at all.
std::span<const std::uint8_t> SmoothedWaveIn(std::span<const std::uint8_t> Blob, int Id);

// Multiplies every entry by 1 / (largest magnitude); an all-zero table stays as it is.
void NormalizePeak(double* Table, int N);

// Softens a cyclic table in place, Passes times: each neighbouring pair (a, b), the last entry
// and the first included, becomes (0.9a + 0.1b, 0.1a + 0.9b). The sum of the entries is kept.
void SmoothWave(double* Table, int N, int Passes);

} // namespace brindle
