#pragma once
// The stored form of a controller map: the "PcMp" block that every bank chunk carries and that
// is the whole content of a .ccm file. One writer and one reader that mirror each other; the
// reader checks every length against the data it has.

#include "midimap/ParamCtrlMap.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brindle {

// Version written; the reader takes versions 1 (no MapAsInteger byte) and up.
inline constexpr std::uint16_t kMapBlockVersion = 2;

// Appends the block of Map (whose used lists are current) to Stream; answers the bytes written.
std::int32_t WriteMapBlock(const TParamCtrlMap& Map, std::vector<std::uint8_t>& Stream);

// Reads a block at Data[Position] into Map, replacing the whole map inside one update, and
// answers the bytes consumed; 0, with the map untouched, when no block starts there. A block that
// ends early is read as far as it goes.
std::int32_t ReadMapBlock(TParamCtrlMap& Map, std::span<const std::uint8_t> Data,
                          std::size_t Position = 0);

} // namespace brindle
