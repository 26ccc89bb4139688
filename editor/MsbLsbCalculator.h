#pragma once
// The "Coarse/Fine (MSB/LSB) Calculator": converts a 14-bit number as people write it (RPN 129)
// to the two 7-bit halves MIDI sends (MSB 1, LSB 1) and back. The fields hold text as typed;
// text that is not a number counts as 0 and values outside a field's range are forced into it,
// rewriting the field. User-interface thread.

#include <string>

namespace brindle {

inline constexpr const char* kCalculatorTitle = "Coarse/Fine (MSB/LSB) Calculator";
inline constexpr const char* kCalculatorNote =
    "Encoded numbers are how humans think of them and the un-encoded MSB/LSB pair is how MIDI "
    "thinks of these numbers. Example RPN 129 is MSB=1 and LSB=1 to MIDI.";

class TMsbLsbCalculator {
public:
    // "Encoded Coarse/Fine Value (0..16383)", "Coarse/MSB", "Fine/LSB".
    std::string Encoded = "0";
    std::string Msb = "0";
    std::string Lsb = "0";

    // "De-Encode": Encoded gives Msb = value div 128 and Lsb = value mod 128.
    void DeEncode();
    // "Encode": Msb and Lsb give Encoded = Msb x 128 + Lsb.
    void Encode();
};

} // namespace brindle
