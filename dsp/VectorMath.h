#pragma once
// Elementary functions of many values at once, through the C library's vector routines
// (libmvec): four values a call where the processor has AVX2, two where it has not. The routines
// are accurate to a few units in the last place, not correctly rounded, so a result may differ
// from the scalar function's in its last bits; they cost a fraction of the scalar calls. Every
// value goes through the same routine whatever its place in the array and the array's length (a
// ragged end is padded to a whole vector), so a signal's results never depend on how it was cut
// into blocks.
//
// The single-value forms put one value through the two-lane routine: cheaper than the scalar
// call even so where the calls do not wait on each other (a glide's steps, a curve's constants,
// an LFO's steps). Tangent alone is Tangents with one value, so that a glide's batch of steps
// and a single setting give the same coefficients.

namespace brindle::vecmath {

// x[i] = sin(x[i]) for i < n.
void Sines(double* x, int n);
// x[i] = atan(x[i]) for i < n.
void ArcTangents(double* x, int n);

// x[i] = tan(x[i]) for i < n, each value exactly what Tangent gives (Tangent is this routine
// with one value).
void Tangents(double* x, int n);

double Sine(double x);
double Cosine(double x);
double ArcTangent(double x);
double Tangent(double x);

} // namespace brindle::vecmath
