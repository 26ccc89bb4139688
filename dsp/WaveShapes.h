#pragma once
// The catalogue of the 120 wave shapes the wave registry generates: per wave id the table size,
// the formula that fills it, the number of smoothing passes run after the formula and how the
// result is finished (peak-normalised, left raw, or scaled).

namespace brindle {

inline constexpr int kWaveCount = 120;

enum class TWaveFinish {
    Normalize, // NormalizePeak after the formula and the smoothing
    Raw,       // the formula's values as they are
    Scale13,   // multiplied by 1.3 instead of normalised
};

struct TWaveRecipe {
    int Size;                     // table entries
    void (*Fill)(double*, int n); // writes entries 0 .. n - 1
    int SmoothPasses;             // SmoothWave passes after Fill
    TWaveFinish Finish;
};

// The catalogue row of wave Id, 0 .. kWaveCount - 1 (the caller checks the range).
const TWaveRecipe& WaveRecipe(int Id);

} // namespace brindle
