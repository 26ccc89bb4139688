#pragma once
// The host's transport as the plug-in sees it at the start of a block, in plain units. The host
// layer fills it from the host's answer; the engine reads it without knowing the host API.

namespace brindle {

struct THostTime {
    bool TempoValid = false;
    double Tempo = 0.0; // beats per minute
    bool PositionValid = false;
    double PpqPosition = 0.0; // quarter notes since the song start
    bool SignatureValid = false;
    int SignatureNumerator = 4;
    int SignatureDenominator = 4;
    double SamplePosition = 0.0; // frames since the song start
};

} // namespace brindle
