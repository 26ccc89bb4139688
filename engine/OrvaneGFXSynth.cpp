#include "engine/OrvaneGFXSynth.h"

namespace brindle {

TOrvaneGFXSynth::TOrvaneGFXSynth() = default;

TOrvaneGFXSynth::~TOrvaneGFXSynth() = default;

void TOrvaneGFXSynth::RegisterParams() {
    // The engine's parameter rows are registered here once the engine's table is in.
}

} // namespace brindle
