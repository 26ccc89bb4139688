#pragma once
// Biquad members run together, sample by sample. A biquad's recursion is a chain of dependent
// multiply-adds, so one member alone keeps the processor waiting on each result; independent
// members side by side overlap their chains. The members go in pairs, one per lane of a two-lane
// vector, and each lane performs TBiquadKernel::Step's operations in its order (multiply, then
// add or subtract, no fused multiply-add; the same flush below kFilterTiny), so the outputs, the
// stored state, In and Out are what each member's own ProcessBlock leaves, to the last bit
// (the state guard after the block included).

#include "dsp/Filter.h"

namespace brindle {

// Runs members[g] over n samples of inputs[g] into outputs[g] for every g < count, as
// members[g]->ProcessBlock does on a buffer holding the input. Members may share an input; an
// output may be its own member's input but must not overlap another member's input or output.
// Audio thread.
void RunBiquadGroup(TBiquadMember* const* members, const double* const* inputs,
                    double* const* outputs, int count, int n) noexcept;

} // namespace brindle
