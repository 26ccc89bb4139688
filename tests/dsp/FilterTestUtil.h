#pragma once
// Helpers for the filter tests: driving a member with blocks of a signal, measuring the gain of a
// steady sine, and transfer functions computed independently of the filter code, from the
// member's coefficients and the difference equations the family is documented with.

#include "dsp/Filter.h"

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace brindle::test {

using Complex = std::complex<double>;

// Runs Input through Filter in blocks of MsLength samples (ProcessBlock); returns the output.
inline std::vector<double> RunBlocks(TDSPFilter& filter, const std::vector<double>& input) {
    const std::size_t block = std::size_t(filter.RateInfo->MsLength);
    std::vector<double> out = input;
    std::vector<double> buffer(block);
    for (std::size_t start = 0; start < out.size(); start += block) {
        const std::size_t n = std::min(block, out.size() - start);
        std::fill(buffer.begin(), buffer.end(), 0.0);
        std::copy_n(out.begin() + std::ptrdiff_t(start), n, buffer.begin());
        filter.ProcessBlock(buffer.data());
        std::copy_n(buffer.begin(), n, out.begin() + std::ptrdiff_t(start));
    }
    return out;
}

// Gain of a steady sine of frequency Hz through Filter (cleared first): the sine runs for
// settleSeconds, then its fundamental is measured by correlation over whole cycles.
inline double MeasureSineGain(TDSPFilter& filter, double hz, double amplitude,
                              double settleSeconds = 0.4, double measureSeconds = 0.2) {
    filter.Clear();
    const double rate = filter.RateInfo->SampleRate;
    const int settle = int(settleSeconds * rate);
    const int cycles = std::max(1, int(std::ceil(measureSeconds * hz)));
    const int measure = int(std::lround(cycles * rate / hz));
    std::vector<double> input(std::size_t(settle + measure));
    const double w = 2.0 * M_PI * hz / rate;
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = amplitude * std::sin(w * double(i));
    const std::vector<double> out = RunBlocks(filter, input);
    double s = 0.0, c = 0.0;
    for (int i = settle; i < settle + measure; ++i) {
        s += out[std::size_t(i)] * std::sin(w * i);
        c += out[std::size_t(i)] * std::cos(w * i);
    }
    return 2.0 / measure * std::hypot(s, c) / amplitude;
}

// (n0 + n1 z^-1 + n2 z^-2) / (1 + d1 z^-1 + d2 z^-2) at z = e^(jw).
inline Complex Section(double n0, double n1, double n2, double d1, double d2, double w) {
    const Complex z1 = std::polar(1.0, -w);
    const Complex z2 = z1 * z1;
    return (n0 + n1 * z1 + n2 * z2) / (1.0 + d1 * z1 + d2 * z2);
}

// A linear single-input single-output recursion: Step advances the state vector in place for
// input x and returns the output of that sample.
struct LinearModel {
    int Size;
    std::function<Complex(std::vector<Complex>& state, Complex x)> Step;
};

// Frequency response of a linear model at w (radians per sample): with s[n+1] = M s[n] + N x[n]
// and y[n] = C s[n] + D x[n], probed column by column, H = C (zI - M)^-1 N + D.
inline Complex ModelResponse(const LinearModel& model, double w) {
    using Matrix = std::vector<std::vector<Complex>>;
    const std::size_t n = std::size_t(model.Size);
    Matrix M(n, std::vector<Complex>(n));
    std::vector<Complex> C(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::vector<Complex> s(n);
        s[j] = 1.0;
        C[j] = model.Step(s, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            M[i][j] = s[i];
    }
    std::vector<Complex> S(n);
    const Complex D = model.Step(S, 1.0); // S now holds N
    // Solve (zI - M) S = N by Gaussian elimination with partial pivoting.
    const Complex z = std::polar(1.0, w);
    Matrix A(n, std::vector<Complex>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            A[i][j] = -M[i][j];
        A[i][i] += z;
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(A[r][col]) > std::abs(A[pivot][col]))
                pivot = r;
        std::swap(A[col], A[pivot]);
        std::swap(S[col], S[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const Complex f = A[r][col] / A[col][col];
            for (std::size_t k = col; k < n; ++k)
                A[r][k] -= f * A[col][k];
            S[r] -= f * S[col];
        }
    }
    for (std::size_t r = n; r-- > 0;) {
        for (std::size_t k = r + 1; k < n; ++k)
            S[r] -= A[r][k] * S[k];
        S[r] /= A[r][r];
    }
    Complex H = D;
    for (std::size_t j = 0; j < n; ++j)
        H += C[j] * S[j];
    return H;
}

} // namespace brindle::test
