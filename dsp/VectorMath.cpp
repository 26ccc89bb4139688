/*
 * Runs each array function through the C library's four-lane AVX2 routine where the processor
 * supports it, otherwise the two-lane SSE routine. Single values go through lane 0 of the two-lane
 * routine. kQuads makes that choice once, at load time. Both array paths send a short tail through
 * a full, zero-padded vector call.
 */
#include "dsp/VectorMath.h"

#include <immintrin.h>

// The C library's vector routines, named by the x86-64 vector function ABI: b, two lanes in SSE
// registers (every x86-64 processor); d, four lanes in AVX2 registers.
extern "C" {
__m128d _ZGVbN2v_sin(__m128d);
__m128d _ZGVbN2v_cos(__m128d);
__m128d _ZGVbN2v_atan(__m128d);
__m128d _ZGVbN2v_tan(__m128d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_sin(__m256d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_atan(__m256d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_tan(__m256d);
}

namespace brindle::vecmath {

namespace {

using TPairRoutine = __m128d (*)(__m128d);
using TQuadRoutine = __m256d (*)(__m256d);

bool HasQuads() {
    // __builtin_cpu_init must run before __builtin_cpu_supports when called from a static
    // initializer, as kQuads is.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Decided once, when the library loads.
const bool kQuads = HasQuads();

double onePair(TPairRoutine routine, double x) {
    return _mm_cvtsd_f64(routine(_mm_set_sd(x)));
}

void pairs(TPairRoutine routine, double* x, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(x + i, routine(_mm_loadu_pd(x + i)));
    // An odd n leaves one value; for n = 5 entries 0..3 go as pairs and entry 4 alone, with the
    // other lane zero.
    if (i < n)
        x[i] = onePair(routine, x[i]);
}

__attribute__((target("avx2"))) void quads(TQuadRoutine routine, double* x, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(x + i, routine(_mm256_loadu_pd(x + i)));
    if (i == n)
        return;
    // One to three leftover values are copied into an aligned buffer padded with zeros, so the
    // routine still gets four lanes.
    alignas(32) double rest[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = i; k < n; ++k)
        rest[k - i] = x[k];
    _mm256_store_pd(rest, routine(_mm256_load_pd(rest)));
    for (int k = i; k < n; ++k)
        x[k] = rest[k - i];
}

void apply(TPairRoutine pair, TQuadRoutine quad, double* x, int n) {
    if (kQuads)
        quads(quad, x, n);
    else
        pairs(pair, x, n);
}

} // namespace

void Sines(double* x, int n) {
    apply(_ZGVbN2v_sin, _ZGVdN4v_sin, x, n);
}

void ArcTangents(double* x, int n) {
    apply(_ZGVbN2v_atan, _ZGVdN4v_atan, x, n);
}

void Tangents(double* x, int n) {
    apply(_ZGVbN2v_tan, _ZGVdN4v_tan, x, n);
}

double Sine(double x) {
    return onePair(_ZGVbN2v_sin, x);
}

double Cosine(double x) {
    return onePair(_ZGVbN2v_cos, x);
}

double ArcTangent(double x) {
    return onePair(_ZGVbN2v_atan, x);
}

double Tangent(double x) {
    // Goes through Tangents rather than onePair, so on AVX2 machines it uses the same four-lane
    // routine as the array form.
    Tangents(&x, 1);
    return x;
}

} // namespace brindle::vecmath
