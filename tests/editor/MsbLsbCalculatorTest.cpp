// The MSB/LSB calculator: 14-bit numbers to 7-bit pairs and back, with fields forced into range
// and text that is not a number read as 0.

#include "editor/MsbLsbCalculator.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Each case splits a typed 14-bit value into 7-bit halves with value = MSB * 128 + LSB, for
// example 300 = 2 * 128 + 44 and 16383 = 127 * 128 + 127.
TEST(MsbLsbCalculator, DeEncodeSplitsAndForcesTheFieldIntoRange) {
    const struct {
        const char* Typed;
        const char* Field; // the field afterwards
        const char* Msb;
        const char* Lsb;
    } cases[] = {
        {"129", "129", "1", "1"},
        {"0", "0", "0", "0"},
        {"16383", "16383", "127", "127"},
        {"20000", "16383", "127", "127"},
        {"-5", "0", "0", "0"},
        {"abc", "abc", "0", "0"},
        {"12x", "12x", "0", "0"},
        {"99999999999999999999", "16383", "127", "127"},
        {"300", "300", "2", "44"},
    };
    for (const auto& c : cases) {
        TMsbLsbCalculator calculator;
        // Numbers out of range, such as 20000, -5 or the 20-digit one, are rewritten into
        // 0..16383. Text that is not a whole number, such as "abc" or "12x", stays as typed and
        // splits as 0.
        calculator.Encoded = c.Typed;
        calculator.DeEncode();
        EXPECT_EQ(calculator.Encoded, c.Field) << c.Typed;
        EXPECT_EQ(calculator.Msb, c.Msb) << c.Typed;
        EXPECT_EQ(calculator.Lsb, c.Lsb) << c.Typed;
    }
}

TEST(MsbLsbCalculator, EncodeJoinsAndForcesBothHalvesIntoRange) {
    const struct {
        const char *Msb, *Lsb;
        const char *MsbField, *LsbField, *Encoded;
    } cases[] = {
        {"1", "1", "1", "1", "129"},        {"127", "127", "127", "127", "16383"},
        {"200", "-1", "127", "0", "16256"}, {"x", "5", "x", "5", "5"},
        {"0", "128", "0", "127", "127"},
    };
    for (const auto& c : cases) {
        TMsbLsbCalculator calculator;
        calculator.Msb = c.Msb;
        calculator.Lsb = c.Lsb;
        // Each half is forced into 0..127 and then joined. 200 and -1 become 127 and 0, giving 127
        // * 128 = 16256, while "x" reads as 0 but stays as typed, so "x" and "5" give 5.
        calculator.Encode();
        EXPECT_EQ(calculator.Msb, c.MsbField) << c.Msb << "," << c.Lsb;
        EXPECT_EQ(calculator.Lsb, c.LsbField) << c.Msb << "," << c.Lsb;
        EXPECT_EQ(calculator.Encoded, c.Encoded) << c.Msb << "," << c.Lsb;
    }
}

} // namespace
} // namespace brindle
