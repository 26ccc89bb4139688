// The seven order positions ("Reverb Index" .. "EQ Index") as a host drives them: selecting a
// program, restoring every value or loading a bank never rewrites a stored position, whether or
// not a block has run; changing one position swaps it with the unit that held it.

#include "host/UnitOrderFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>

namespace brindle::test {
namespace {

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
                // Any values at all, from the host's thread, into the program selected at the
                // time; then the program is chosen.
                for (int i = 0; i < kParams; ++i)
                    fresh.Set(i, anyValue(random));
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

} // namespace
} // namespace brindle::test
