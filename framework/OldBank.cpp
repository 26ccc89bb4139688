/*
 * Parses an old bank from a byte span through TByteReader: magic, an optional style marker and
 * version, the title, the two counts, then each preset's name and values. A failure before the
 * first preset answers nothing. A cut inside the presets keeps what was read and leaves Whole
 * false.
 */
#include "framework/OldBank.h"

#include "framework/ByteStream.h"

#include <algorithm>

namespace brindle {

namespace {

// Field sizes include the length byte.
constexpr std::size_t kTitleField = 65;
constexpr std::size_t kNameField = 129;
constexpr std::size_t kStyleField = 8;

// A fixed field: one length byte, then at most Size - 1 characters.
bool ReadField(TByteReader& in, std::size_t size, std::string& text) {
    std::span<const std::uint8_t> field;
    if (!in.Raw(size, field))
        return false;
    // A length byte larger than the field is capped: 200 in a 129-byte name field reads 128
    // characters.
    const std::size_t length = std::min<std::size_t>(field[0], size - 1);
    text.assign(reinterpret_cast<const char*>(field.data()) + 1, length);
    return true;
}

} // namespace

std::optional<TOldBank> ReadOldBank(std::span<const std::uint8_t> Data) {
    TByteReader in(Data);
    if (!in.Expect("XDSPORPR"))
        return std::nullopt;
    const std::size_t afterMagic = in.Position();
    std::string style;
    std::int32_t version = 0;
    if (in.FixedString(kStyleField, style) && TrimBlanks(style) == "newstyle")
        in.I32(version);
    else
        in.Seek(afterMagic); // those 8 bytes belong to the title
    TOldBank bank;
    std::int32_t valueCount = 0;
    if (!ReadField(in, kTitleField, bank.Title) || !in.I32(bank.Count) || !in.I32(valueCount))
        return std::nullopt;
    bool whole = true;
    for (std::int32_t i = 0; i < bank.Count && whole; ++i) {
        TOldBankPreset preset;
        if (!ReadField(in, kNameField, preset.Name)) {
            whole = false;
            break;
        }
        for (std::int32_t k = 0; k < valueCount && whole; ++k) {
            std::int32_t value = 0;
            whole = in.I32(value);
            if (whole)
                preset.Values.push_back(value);
        }
        // A preset whose values ran out is still kept, with the values read so far.
        bank.Presets.push_back(std::move(preset));
    }
    // A negative announced count reads no presets and makes Whole false.
    bank.Whole = whole && bank.Count >= 0;
    return bank;
}

} // namespace brindle
