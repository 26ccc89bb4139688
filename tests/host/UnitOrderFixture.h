#pragma once
// What the unit order tests share: the seven order positions, the factory programs' orders as
// the bank's source text writes them, and a session driven as a host drives it.

#include "host/PluginHarness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace brindle::test {

constexpr int kParams = 327;
constexpr int kPrograms = 128;
constexpr int kFrames = 512;
constexpr int kFirstOrderParam = 13; // "Reverb Index"; the seven are consecutive
constexpr int kUnits = 7;
constexpr double kOrderMax = 12.0; // the order parameters range over 0..12
constexpr const char* kUnitNames[kUnits] = {"Reverb", "Distortion", "Phaser", "Delay",
                                            "Chorus", "XFilter",    "EQ"};
// Positions of a program that sets none (the parameters' defaults).
constexpr std::array<int, kUnits> kDefaultOrder = {5, 0, 2, 4, 3, 1, 6};

using TOrder = std::array<int, kUnits>;

// Each factory program's order positions as the bank's source text writes them: defaults where
// a program lists none.
inline std::map<int, TOrder> FactoryOrders() {
    std::ifstream in(std::string(BRINDLE_SOURCE_DIR) + "/resources/factory/factory_bank.txt");
    std::map<int, TOrder> orders;
    const std::string header = "[program ";
    int program = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(header)) {
            program = std::stoi(line.substr(header.size()));
            orders[program] = kDefaultOrder;
        } else if (line.starts_with("[")) {
            program = -1;
        } else if (program >= 0) {
            for (int u = 0; u < kUnits; ++u) {
                const std::string name = std::string(kUnitNames[u]) + " Index = ";
                if (line.starts_with(name))
                    orders[program][std::size_t(u)] = std::stoi(line.substr(name.size()));
            }
        }
    }
    return orders;
}

inline TOrder ReadOrder(TInstance& plugin) {
    TOrder order{};
    for (int u = 0; u < kUnits; ++u)
        order[std::size_t(u)] = int(std::lround(plugin.Get(kFirstOrderParam + u) * kOrderMax));
    return order;
}

inline void SetPosition(TInstance& plugin, int unit, int position) {
    plugin.Set(kFirstOrderParam + unit, float(position / kOrderMax));
}

inline bool IsPermutation(TOrder order) {
    std::sort(order.begin(), order.end());
    for (int i = 0; i < kUnits; ++i)
        if (order[std::size_t(i)] != i)
            return false;
    return true;
}

inline std::vector<std::uint8_t> GetChunk(TInstance& plugin) {
    void* data = nullptr;
    const auto size = plugin.Dispatch(effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

inline void SetChunk(TInstance& plugin, std::vector<std::uint8_t> bytes) {
    plugin.Dispatch(effSetChunk, 0, std::intptr_t(bytes.size()), bytes.data());
}

inline void StartSession(TInstance& plugin) {
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.Dispatch(effSetBlockSize, 0, kFrames);
    plugin.Dispatch(effMainsChanged, 0, 1);
}

inline void RunBlock(TInstance& plugin) {
    std::vector<float> inL(kFrames, 0.1f), inR(kFrames, -0.1f), outL(kFrames), outR(kFrames);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.ProcessReplacing(in, out, kFrames);
}

// Each program keeps the temporary home the test program points BRINDLE_HOME at.
using UnitOrderTest = PluginTest;

} // namespace brindle::test
