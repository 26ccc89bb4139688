#pragma once
// Removes DC and nothing audible: the first-order high pass y[n] = x[n] - x[n-1] + R y[n-1],
// R = exp(-2 pi kCornerHz / rate). Its gain is -3 dB at 3 Hz, -0.4 dB at 10 Hz, -0.1 dB at 20 Hz;
// a step settles with a time constant of 1 / (2 pi kCornerHz) = 53 ms.

namespace brindle {

class TDCBlocker {
public:
    static constexpr double kCornerHz = 3.0;

    // The pole for a sample rate in Hz; the state is cleared.
    void SetRate(double SampleRate) noexcept;
    void Clear() noexcept { x1 = y1 = 0.0; }
    // Filters the n samples of x in place. A state that went non-finite starts again from
    // silence.
    void Process(double* x, int n) noexcept;
    double Pole() const { return R; }

private:
    double R = 0.0;
    double x1 = 0.0, y1 = 0.0;
};

} // namespace brindle
