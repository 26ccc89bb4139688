// The seven order positions ("Reverb Index" .. "EQ Index") as a host drives them: selecting a
// program, restoring every value or loading a bank never rewrites a stored position, whether or
// not a block has run; changing one position swaps it with the unit that held it.

#include "PluginHarness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace brindle::test {
namespace {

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
std::map<int, TOrder> FactoryOrders() {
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

TOrder ReadOrder(TInstance& plugin) {
    TOrder order{};
    for (int u = 0; u < kUnits; ++u)
        order[std::size_t(u)] = int(std::lround(plugin.Get(kFirstOrderParam + u) * kOrderMax));
    return order;
}

void SetPosition(TInstance& plugin, int unit, int position) {
    plugin.Set(kFirstOrderParam + unit, float(position / kOrderMax));
}

bool IsPermutation(TOrder order) {
    std::sort(order.begin(), order.end());
    for (int i = 0; i < kUnits; ++i)
        if (order[std::size_t(i)] != i)
            return false;
    return true;
}

std::vector<std::uint8_t> GetChunk(TInstance& plugin) {
    void* data = nullptr;
    const auto size = plugin.Dispatch(effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

void SetChunk(TInstance& plugin, std::vector<std::uint8_t> bytes) {
    plugin.Dispatch(effSetChunk, 0, std::intptr_t(bytes.size()), bytes.data());
}

void StartSession(TInstance& plugin) {
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.Dispatch(effSetBlockSize, 0, kFrames);
    plugin.Dispatch(effMainsChanged, 0, 1);
}

void RunBlock(TInstance& plugin) {
    std::vector<float> inL(kFrames, 0.1f), inR(kFrames, -0.1f), outL(kFrames), outR(kFrames);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.ProcessReplacing(in, out, kFrames);
}

// Each program keeps the temporary home the test program points BRINDLE_HOME at.
using UnitOrderTest = PluginTest;

// How the program reaches a fresh instance before its first block.
enum class TArrival { Selected, HostSetEveryValueFirst, BankChunkFromAPlayedInstance };

TEST_F(UnitOrderTest, EveryFactoryProgramKeepsItsStoredOrderWhateverReachesItBeforeTheFirstBlock) {
    const std::map<int, TOrder> expected = FactoryOrders();
    ASSERT_EQ(expected.size(), std::size_t(kPrograms));
    // A bank saved by an instance that has played, as a DAW saves a project.
    TInstance& played = *Plugin;
    StartSession(played);
    RunBlock(played);
    const std::vector<std::uint8_t> bank = GetChunk(played);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

    for (const TArrival arrival : {TArrival::Selected, TArrival::HostSetEveryValueFirst,
                                   TArrival::BankChunkFromAPlayedInstance}) {
        for (const auto& [program, order] : expected) {
            SCOPED_TRACE("program " + std::to_string(program) + ", arrival " +
                         std::to_string(int(arrival)));
            TInstance fresh;
            if (arrival == TArrival::HostSetEveryValueFirst) {
                // Any values at all, from a thread of the host's, into the program selected at
                // the time; then the program is chosen.
                std::thread host([&] {
                    for (int i = 0; i < kParams; ++i)
                        fresh.Set(i, anyValue(random));
                });
                host.join();
            }
            if (arrival == TArrival::BankChunkFromAPlayedInstance)
                SetChunk(fresh, bank);
            fresh.Dispatch(effSetProgram, 0, program);
            if (arrival == TArrival::HostSetEveryValueFirst && program == 0) {
                // The values went into this program: its order is theirs, and the first block
                // leaves it as it is.
                const TOrder set = ReadOrder(fresh);
                StartSession(fresh);
                RunBlock(fresh);
                EXPECT_EQ(ReadOrder(fresh), set);
                continue;
            }
            EXPECT_EQ(ReadOrder(fresh), order) << "before any block";
            StartSession(fresh);
            RunBlock(fresh);
            EXPECT_EQ(ReadOrder(fresh), order) << "after the first block";
        }
    }
}

TEST_F(UnitOrderTest, ARichBankReadsBackByteForByteInAFreshInstance) {
    TInstance& source = *Plugin;
    StartSession(source);
    RunBlock(source);
    // Every program gets an order of its own and some values; the current one is program 5.
    std::mt19937 random(11);
    for (int program = 0; program < kPrograms; ++program) {
        source.Dispatch(effSetProgram, 0, program);
        TOrder order = kDefaultOrder;
        std::shuffle(order.begin(), order.end(), random);
        for (int u = 0; u < kUnits; ++u)
            SetPosition(source, u, order[std::size_t(u)]);
        ASSERT_TRUE(IsPermutation(ReadOrder(source)));
        for (int i = 20; i < kParams; i += 7)
            source.Set(i, std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        RunBlock(source);
    }
    source.Dispatch(effSetProgram, 0, 5);
    RunBlock(source);
    const std::vector<std::uint8_t> saved = GetChunk(source);

    for (const bool playsFirst : {false, true}) {
        SCOPED_TRACE(playsFirst ? "loaded after a block" : "loaded before any block");
        TInstance fresh;
        if (playsFirst) {
            StartSession(fresh);
            RunBlock(fresh);
        }
        SetChunk(fresh, saved);
        EXPECT_EQ(GetChunk(fresh), saved);
        StartSession(fresh);
        RunBlock(fresh);
        RunBlock(fresh);
        EXPECT_EQ(GetChunk(fresh), saved) << "after blocks";
    }
}

TEST_F(UnitOrderTest, OneChangedPositionSwapsWithTheUnitThatHeldItWithOrWithoutAudio) {
    struct TCase {
        bool Played;
        int Program;
    };
    for (const TCase c : {TCase{false, 0}, TCase{false, 1}, TCase{true, 0}, TCase{true, 12}}) {
        SCOPED_TRACE(std::string(c.Played ? "after a block" : "before any block") + ", program " +
                     std::to_string(c.Program));
        TInstance plugin;
        plugin.Dispatch(effSetProgram, 0, c.Program);
        if (c.Played) {
            StartSession(plugin);
            RunBlock(plugin);
        }
        TOrder order = ReadOrder(plugin);
        // Each unit in turn moves to the position of the unit after it.
        for (int u = 0; u < kUnits; ++u) {
            const int other = (u + 1) % kUnits;
            const int target = order[std::size_t(other)];
            const int left = order[std::size_t(u)];
            SetPosition(plugin, u, target);
            if (c.Played)
                RunBlock(plugin); // while audio runs, the change reaches the rack with a block
            std::swap(order[std::size_t(u)], order[std::size_t(other)]);
            ASSERT_EQ(ReadOrder(plugin), order)
                << "unit " << kUnitNames[u] << " to " << target << ", leaving " << left;
        }
        // A position outside 0..6 is ignored: nothing moves.
        plugin.Set(kFirstOrderParam, float(9 / kOrderMax));
        TOrder expected = order;
        expected[0] = 9;
        EXPECT_EQ(ReadOrder(plugin), expected);
        if (c.Played) {
            RunBlock(plugin);
            EXPECT_EQ(ReadOrder(plugin), expected);
        }
    }
}

TEST_F(UnitOrderTest, ProgramsChangedWhileBlocksRunKeepTheirOrders) {
    TInstance& plugin = *Plugin;
    StartSession(plugin);
    RunBlock(plugin);
    // Program 3 gets a reversed order, program 4 keeps the defaults.
    plugin.Dispatch(effSetProgram, 0, 3);
    const TOrder reversed = {1, 6, 4, 2, 3, 5, 0};
    for (int u = 0; u < kUnits; ++u)
        SetPosition(plugin, u, reversed[std::size_t(u)]);
    ASSERT_EQ(ReadOrder(plugin), reversed);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            RunBlock(plugin);
    });
    for (int round = 0; round < 200; ++round)
        plugin.Dispatch(effSetProgram, 0, 3 + round % 2);
    stop.store(true);
    audio.join();
    RunBlock(plugin);
    plugin.Dispatch(effSetProgram, 0, 3);
    RunBlock(plugin);
    EXPECT_EQ(ReadOrder(plugin), reversed);
    plugin.Dispatch(effSetProgram, 0, 4);
    RunBlock(plugin);
    EXPECT_EQ(ReadOrder(plugin), kDefaultOrder);
}

} // namespace
} // namespace brindle::test
