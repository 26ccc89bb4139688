#pragma once
// Little-endian (and, for the file containers, big-endian) byte streams for the stored formats:
// a writer that appends to a byte vector and a bounds-checked reader over a byte span.
//
// The reader never trusts a length: every read checks what is left, a short read answers false
// (or an empty value) and marks the stream as ended, so a truncated chunk reads as far as it goes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TByteWriter {
public:
    explicit TByteWriter(std::vector<std::uint8_t>& Out) : Bytes(Out) {}

    std::size_t Position() const { return Bytes.size(); }
    void Raw(std::string_view Magic);
    void Raw(std::span<const std::uint8_t> Data);
    void U8(std::uint8_t Value) { Bytes.push_back(Value); }
    void I16(std::int16_t Value) { U16(std::uint16_t(Value)); }
    void U16(std::uint16_t Value);
    void I32(std::int32_t Value);
    void F32(float Value);
    void I32BE(std::int32_t Value);
    void F32BE(float Value);
    // Overwrites a 32-bit value written earlier at Offset.
    void PatchI32(std::size_t Offset, std::int32_t Value);
    void PatchI32BE(std::size_t Offset, std::int32_t Value);
    // A 32-bit length and the bytes.
    void LongString(std::string_view Text);
    // A 16-bit count n = length + 1, then a length byte and the characters (at most 255).
    void ShortString(std::string_view Text);
    // Text in a fixed field of Size bytes, NUL-terminated, the rest zero.
    void FixedString(std::string_view Text, std::size_t Size);
    void Zeros(std::size_t Count) { Bytes.insert(Bytes.end(), Count, 0); }

private:
    std::vector<std::uint8_t>& Bytes;
};

class TByteReader {
public:
    explicit TByteReader(std::span<const std::uint8_t> Data) : Bytes(Data) {}

    std::size_t Position() const { return Pos; }
    std::size_t Size() const { return Bytes.size(); }
    std::size_t Remaining() const { return Bytes.size() - Pos; }
    // The bytes from the position to the end.
    std::span<const std::uint8_t> Rest() const { return Bytes.subspan(Pos); }
    bool AtEnd() const { return Pos >= Bytes.size(); }
    // Moves to an absolute position (clamped to the end).
    void Seek(std::size_t Position) { Pos = Position < Bytes.size() ? Position : Bytes.size(); }
    // Moves by Delta bytes; false (and no move) when that leaves the data.
    bool Skip(long long Delta);
    // True when the next bytes equal Magic; the position does not move.
    bool Peek(std::string_view Magic) const;
    // Reads Magic's length of bytes and compares; on a mismatch or a short read the position
    // is restored and the answer is false.
    bool Expect(std::string_view Magic);
    // Reads Count bytes; false when fewer remain (the position then stays).
    bool Raw(std::size_t Count, std::span<const std::uint8_t>& Out);

    bool U8(std::uint8_t& Value);
    bool U16(std::uint16_t& Value);
    bool I16(std::int16_t& Value);
    bool I32(std::int32_t& Value);
    bool F32(float& Value);
    bool I32BE(std::int32_t& Value);
    bool F32BE(float& Value);
    // A long string whose length field is negative, or larger than what is left, fails and
    // ends the stream.
    bool LongString(std::string& Text);
    bool ShortString(std::string& Text);
    // A fixed field of Size bytes; the text ends at the first NUL.
    bool FixedString(std::size_t Size, std::string& Text);

private:
    bool Take(std::size_t Count, const std::uint8_t*& At);

    std::span<const std::uint8_t> Bytes;
    std::size_t Pos = 0;
};

// Leading and trailing blanks (spaces and control characters) removed.
std::string_view TrimBlanks(std::string_view Text);
std::string LowerCase(std::string_view Text);

} // namespace brindle
