/*
 * Encodes and decodes fixed-width integers, floats and three string layouts. TByteWriter appends
 * to the caller's vector, and its Patch methods overwrite four bytes already written. TByteReader
 * walks a span with a cursor, and every read first checks the bytes remaining. Take, under the
 * numeric and string readers, also moves the cursor to the end on a short read, so each later read
 * through it fails too. Floats travel as their 32-bit patterns through bit_cast. Two small text
 * helpers trim blanks and lower-case.
 */
#include "framework/ByteStream.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace brindle {

void TByteWriter::Raw(std::string_view Magic) {
    Bytes.insert(Bytes.end(), Magic.begin(), Magic.end());
}

void TByteWriter::Raw(std::span<const std::uint8_t> Data) {
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
}

// Low byte first: 0x1234 is written as 34 12.
void TByteWriter::U16(std::uint16_t Value) {
    Bytes.push_back(std::uint8_t(Value));
    Bytes.push_back(std::uint8_t(Value >> 8));
}

// Converting to unsigned first keeps the shifts well defined for negative values: -2 is written as
// FE FF FF FF, least significant byte first.
void TByteWriter::I32(std::int32_t Value) {
    const auto v = std::uint32_t(Value);
    for (int shift = 0; shift < 32; shift += 8)
        Bytes.push_back(std::uint8_t(v >> shift));
}

// The float's bit pattern goes out as a little-endian int32, so 1.0f is written as 00 00 80 3F.
void TByteWriter::F32(float Value) {
    I32(std::bit_cast<std::int32_t>(Value));
}

// Most significant byte first: 0x01020304 is written as 01 02 03 04.
void TByteWriter::I32BE(std::int32_t Value) {
    const auto v = std::uint32_t(Value);
    for (int shift = 24; shift >= 0; shift -= 8)
        Bytes.push_back(std::uint8_t(v >> shift));
}

void TByteWriter::F32BE(float Value) {
    I32BE(std::bit_cast<std::int32_t>(Value));
}

// Bytes that would fall past the end of the vector are skipped rather than appended, so a patch
// near the end writes only the part that fits and never grows the vector.
void TByteWriter::PatchI32(std::size_t Offset, std::int32_t Value) {
    const auto v = std::uint32_t(Value);
    for (int i = 0; i < 4 && Offset + std::size_t(i) < Bytes.size(); ++i)
        Bytes[Offset + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

void TByteWriter::PatchI32BE(std::size_t Offset, std::int32_t Value) {
    const auto v = std::uint32_t(Value);
    for (int i = 0; i < 4 && Offset + std::size_t(i) < Bytes.size(); ++i)
        Bytes[Offset + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// The prefix is the byte count as an int32; the text follows as raw bytes with no terminator.
void TByteWriter::LongString(std::string_view Text) {
    I32(std::int32_t(Text.size()));
    Raw(Text);
}

// Text over 255 bytes is cut to its first 255. Example: "abc" becomes 04 00, then 03, then 'a' 'b'
// 'c'; the count covers the length byte plus the characters.
void TByteWriter::ShortString(std::string_view Text) {
    const std::size_t length = std::min<std::size_t>(Text.size(), 255);
    U16(std::uint16_t(length + 1));
    U8(std::uint8_t(length));
    Raw(Text.substr(0, length));
}

// A zero Size writes nothing; otherwise exactly Size bytes are written, at least one of them zero.
// Example with Size 8: "hello world" becomes "hello w" plus one zero, and "hi" becomes "hi" plus
// six zeros.
void TByteWriter::FixedString(std::string_view Text, std::size_t Size) {
    if (Size == 0)
        return;
    const std::size_t length = std::min(Text.size(), Size - 1);
    Raw(Text.substr(0, length));
    Zeros(Size - length);
}

// Example: at Pos 10, a Delta of -12 gives target -2 and answers false. A target equal to the size
// is allowed and leaves the reader standing at the end.
bool TByteReader::Skip(long long Delta) {
    const long long target = (long long)Pos + Delta;
    if (target < 0 || target > (long long)Bytes.size())
        return false;
    Pos = std::size_t(target);
    return true;
}

bool TByteReader::Peek(std::string_view Magic) const {
    return Remaining() >= Magic.size() &&
           std::memcmp(Bytes.data() + Pos, Magic.data(), Magic.size()) == 0;
}

bool TByteReader::Expect(std::string_view Magic) {
    if (!Peek(Magic))
        return false;
    Pos += Magic.size();
    return true;
}

// On a short read At is left untouched and the cursor jumps to the end, so every later Take fails
// as well.
bool TByteReader::Take(std::size_t Count, const std::uint8_t*& At) {
    if (Remaining() < Count) {
        Pos = Bytes.size(); // a short read ends the stream
        return false;
    }
    At = Bytes.data() + Pos;
    Pos += Count;
    return true;
}

// Unlike Take, a short read here leaves the position where it was; Out is a view into the reader's
// bytes, not a copy.
bool TByteReader::Raw(std::size_t Count, std::span<const std::uint8_t>& Out) {
    if (Remaining() < Count)
        return false;
    Out = Bytes.subspan(Pos, Count);
    Pos += Count;
    return true;
}

bool TByteReader::U8(std::uint8_t& Value) {
    const std::uint8_t* at = nullptr;
    if (!Take(1, at))
        return false;
    Value = at[0];
    return true;
}

bool TByteReader::U16(std::uint16_t& Value) {
    const std::uint8_t* at = nullptr;
    if (!Take(2, at))
        return false;
    // Each byte is promoted to int before the shift, so at[1] << 8 cannot overflow.
    Value = std::uint16_t(at[0] | at[1] << 8);
    return true;
}

bool TByteReader::I16(std::int16_t& Value) {
    std::uint16_t v = 0;
    if (!U16(v))
        return false;
    Value = std::int16_t(v);
    return true;
}

bool TByteReader::I32(std::int32_t& Value) {
    const std::uint8_t* at = nullptr;
    if (!Take(4, at))
        return false;
    // The value is assembled as unsigned and converted only at the end, so a top byte of 0x80 or
    // more yields a negative result without any signed shift.
    Value = std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 |
                         std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24);
    return true;
}

bool TByteReader::F32(float& Value) {
    std::int32_t bits = 0;
    if (!I32(bits))
        return false;
    Value = std::bit_cast<float>(bits);
    return true;
}

bool TByteReader::I32BE(std::int32_t& Value) {
    const std::uint8_t* at = nullptr;
    if (!Take(4, at))
        return false;
    Value = std::int32_t(std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 |
                         std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]));
    return true;
}

bool TByteReader::F32BE(float& Value) {
    std::int32_t bits = 0;
    if (!I32BE(bits))
        return false;
    Value = std::bit_cast<float>(bits);
    return true;
}

// A negative length, for example FF FF FF FF (-1), ends the stream exactly like a length longer
// than the data.
bool TByteReader::LongString(std::string& Text) {
    std::int32_t length = 0;
    if (!I32(length))
        return false;
    const std::uint8_t* at = nullptr;
    if (length < 0 || !Take(std::size_t(length), at)) {
        Pos = Bytes.size();
        return false;
    }
    Text.assign(reinterpret_cast<const char*>(at), std::size_t(length));
    return true;
}

bool TByteReader::ShortString(std::string& Text) {
    // The count field says how many bytes follow; the length byte says how many of them are
    // characters. Both are honoured only as far as the data goes.
    std::uint16_t count = 0;
    if (!U16(count))
        return false;
    const std::uint8_t* at = nullptr;
    // A count of zero takes nothing and yields empty text. A count beyond the data fails here, and
    // Take ends the stream.
    if (!Take(count, at))
        return false;
    // The length byte is capped by the bytes actually taken: with count 4 and a length byte of 9,
    // only 3 characters are kept.
    const std::size_t length = count > 0 ? std::min<std::size_t>(at[0], count - 1u) : 0;
    Text.assign(reinterpret_cast<const char*>(at) + (count > 0 ? 1 : 0), length);
    return true;
}

bool TByteReader::FixedString(std::size_t Size, std::string& Text) {
    const std::uint8_t* at = nullptr;
    if (!Take(Size, at))
        return false;
    const auto* chars = reinterpret_cast<const char*>(at);
    // The text stops at the first NUL, or at Size bytes when there is none; anything after the NUL
    // is ignored.
    Text.assign(chars, std::find(chars, chars + Size, '\0'));
    return true;
}

std::string_view TrimBlanks(std::string_view Text) {
    // Every byte from 0 to 32 counts as blank, including tab, newline and NUL. Bytes of 128 and
    // above, taken as unsigned, do not.
    const auto blank = [](char c) { return std::uint8_t(c) <= ' '; };
    while (!Text.empty() && blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && blank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

std::string LowerCase(std::string_view Text) {
    std::string out(Text);
    // The cast to uint8_t keeps negative chars out of std::tolower, where they would be undefined
    // behaviour.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return char(std::tolower(std::uint8_t(c))); });
    return out;
}

} // namespace brindle
