#include "effects/CombLines.h"

#include <algorithm>

namespace brindle {

namespace {

// Up to kGroup combs run together, sample by sample: their low-pass recursions are independent,
// so the processor overlaps them instead of waiting on one chain at a time. Within a stretch in
// which no line wraps, every comb's cell is a plain pointer that moves on by one.
constexpr int kGroup = 4;

template <int G>
void runGroup(TCombLine* combs, const double* input, double* out, int n, double damp) {
    double lowpass[G], feedback[G];
    for (int g = 0; g < G; ++g) {
        lowpass[g] = combs[g].Lowpass;
        feedback[g] = combs[g].Feedback;
        if (combs[g].Position < 0 || combs[g].Position >= combs[g].Length)
            combs[g].Position = 0;
    }
    for (int i = 0; i < n;) {
        int stretch = n - i;
        for (int g = 0; g < G; ++g)
            stretch = std::min(stretch, combs[g].Length - combs[g].Position);
        double* cells[G];
        for (int g = 0; g < G; ++g)
            cells[g] = combs[g].Line + combs[g].Position;
        for (int k = 0; k < stretch; ++k) {
            const double x = input[i + k];
            double sum = out[i + k];
            for (int g = 0; g < G; ++g) {
                const double f = cells[g][k] * feedback[g];
                lowpass[g] = f + (lowpass[g] - f) * damp;
                cells[g][k] = x + lowpass[g];
                sum += lowpass[g];
            }
            out[i + k] = sum;
        }
        for (int g = 0; g < G; ++g) {
            combs[g].Position += stretch;
            if (combs[g].Position >= combs[g].Length)
                combs[g].Position = 0;
        }
        i += stretch;
    }
    for (int g = 0; g < G; ++g)
        combs[g].Lowpass = lowpass[g];
}

} // namespace

void RunCombLines(TCombLine* combs, int count, const double* input, double* out, int n,
                  double damp) {
    int first = 0;
    for (; first + kGroup <= count; first += kGroup)
        runGroup<kGroup>(combs + first, input, out, n, damp);
    switch (count - first) {
    case 3:
        runGroup<3>(combs + first, input, out, n, damp);
        break;
    case 2:
        runGroup<2>(combs + first, input, out, n, damp);
        break;
    case 1:
        runGroup<1>(combs + first, input, out, n, damp);
        break;
    default:
        break;
    }
}

} // namespace brindle
