#include "editor/MsbLsbCalculator.h"

#include <cstdlib>

namespace brindle {

namespace {

// The field's number forced into Low..High; the field is rewritten when it was outside (and
// when it held no number at all, it reads as 0).
int FieldValue(std::string& Field, int Low, int High) {
    const char* text = Field.c_str();
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // A number too long for the type saturates (strtoll answers its limit), so it is forced.
    if (end == text || !end || *end != '\0')
        value = 0;
    if (value < Low || value > High) {
        value = value < Low ? Low : High;
        Field = std::to_string(value);
    }
    return int(value);
}

} // namespace

void TMsbLsbCalculator::DeEncode() {
    const int value = FieldValue(Encoded, 0, 16383);
    Msb = std::to_string(value / 128);
    Lsb = std::to_string(value % 128);
}

void TMsbLsbCalculator::Encode() {
    const int msb = FieldValue(Msb, 0, 127);
    const int lsb = FieldValue(Lsb, 0, 127);
    Encoded = std::to_string(msb * 128 + lsb);
}

} // namespace brindle
