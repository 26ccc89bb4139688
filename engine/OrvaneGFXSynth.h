#pragma once
// Engine layer of the plug-in: registers the engine's parameters after the standard ones. The
// effect rack, the audio path and the parameter conversion arrive here with the engine.

#include "host/PluginX.h"

namespace brindle {

class TOrvaneGFXSynth : public TDSPPLuginX {
public:
    TOrvaneGFXSynth();
    ~TOrvaneGFXSynth() override;

    const char* ClassName() const override { return "TOrvaneGFXSynth"; }

protected:
    void RegisterParams() override;
};

} // namespace brindle
