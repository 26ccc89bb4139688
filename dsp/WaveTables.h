#pragma once
// The wave registry: the 120 wave tables the table oscillators play, one per wave id. A table is
// generated the first time it is asked for and then shared, read-only, by every oscillator until
// the library unloads.

#include "dsp/WaveShapes.h"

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

// Multiplies every entry by 1 / (largest magnitude); an all-zero table stays as it is.
void NormalizePeak(double* Table, int N);

// Softens a cyclic table in place, Passes times: each neighbouring pair (a, b), the last entry
// and the first included, becomes (0.9a + 0.1b, 0.1a + 0.9b). The sum of the entries is kept.
void SmoothWave(double* Table, int N, int Passes);

} // namespace brindle
