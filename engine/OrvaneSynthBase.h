#pragma once
// Intermediate engine class between the engine layer and the concrete effect.

#include "engine/OrvaneGFXSynth.h"

namespace brindle {

class TOrvaneSynthBase : public TOrvaneGFXSynth {
public:
    const char* ClassName() const override { return "TOrvaneSynthBase"; }
};

} // namespace brindle
