// The biquad group kernel against each member's own ProcessBlock: outputs, state, In and Out
// bit for bit.

#include "dsp/BiquadGroup.h"
#include "dsp/MultiFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace brindle {
namespace {

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Inputs that exercise the flush: ordinary values, values around kFilterTiny, denormals, signed
// zeros, NaN and infinities.
double awkwardSample(std::mt19937& generator) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    switch (generator() % 16) {
    case 0:
        return unit(generator) * 1e-30;
    case 1:
        return unit(generator) * 1e-310;
    case 2:
        return -0.0;
    case 3:
        return std::numeric_limits<double>::quiet_NaN();
    case 4:
        return generator() % 2 ? std::numeric_limits<double>::infinity() : -1e300;
    default:
        return unit(generator);
    }
}

struct Member {
    std::unique_ptr<TDSPFilter> own;
    TBiquadMember* biquad = nullptr;
};

// A member of a biquad type from the family's own design formulas, or a bare biquad with random
// coefficients (unstable ones among them) and a random, sometimes tiny or NaN, state.
Member makeMember(std::mt19937& generator, TDSPRateInfo& info) {
    static constexpr int kBiquadTypes[] = {0,  1,  2,  3,  4,  5,  19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29};
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Member m;
    if (generator() % 2) {
        m.own = TDSPMultiFilter::CreateFilter(kBiquadTypes[generator() % std::size(kBiquadTypes)]);
        m.own->SetRateInfo(&info);
        m.own->SetCutoff(10.0 + 16000.0 * (unit(generator) + 1.0) / 2.0);
        m.own->SetResonance(0.001 + 0.99 * (unit(generator) + 1.0) / 2.0);
        m.own->SetBandwidth(0.001 + 0.99 * (unit(generator) + 1.0) / 2.0);
        m.biquad = m.own->AsBiquad();
    } else {
        auto bare = std::make_unique<TBiquadMember>();
        bare->SetRateInfo(&info);
        bare->Coefs = {unit(generator), unit(generator), unit(generator), 1.99 * unit(generator),
                       unit(generator)};
        m.biquad = bare.get();
        m.own = std::move(bare);
    }
    if (m.biquad)
        m.biquad->State = {awkwardSample(generator), awkwardSample(generator),
                           awkwardSample(generator), awkwardSample(generator)};
    m.own->In = 7.0; // left alone by an empty block
    m.own->Out = 9.0;
    return m;
}

// Member counts 1 to 11 (more than one group), blocks of 0 to 97 samples, members sharing an
// input and one working in place: every output, state, In and Out as the member's ProcessBlock
// leaves them.
TEST(BiquadGroup, MatchesEachMembersOwnBlockBitForBit) {
    std::mt19937 generator(23);
    for (int rate : {500, 1000, 3000, 7000, 44100, 45000, 97000}) {
        TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
        const int n = info.LastMsIndex + 1;
        for (int count = 1; count <= 11; ++count)
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(testing::Message() << "n " << n << " count " << count);
                // Three shared inputs, and a separate one for the member in place.
                const auto length = static_cast<std::size_t>(n);
                const auto members = static_cast<std::size_t>(count);
                std::vector<std::vector<double>> shared(3, std::vector<double>(length));
                for (auto& input : shared)
                    for (double& x : input)
                        x = awkwardSample(generator);
                const int inPlace = int(generator() % unsigned(count));
                std::vector<Member> grouped, alone;
                std::vector<std::vector<double>> outputs(members), expected(members);
                std::vector<TBiquadMember*> biquads;
                std::vector<const double*> inputs;
                std::vector<double*> outputPointers;
                for (int g = 0; g < count; ++g) {
                    const std::mt19937 start = generator;
                    grouped.push_back(makeMember(generator, info));
                    generator = start;
                    alone.push_back(makeMember(generator, info));
                    ASSERT_NE(grouped.back().biquad, nullptr);
                    const std::vector<double>& input = shared[std::size_t(g) % 3];
                    std::vector<double>& out = outputs[std::size_t(g)];
                    out.assign(length + 1, 123.0); // the sample past the block stays
                    if (g == inPlace)
                        std::copy(input.begin(), input.end(), out.begin());
                    biquads.push_back(grouped.back().biquad);
                    inputs.push_back(g == inPlace ? out.data() : input.data());
                    outputPointers.push_back(out.data());
                    expected[std::size_t(g)] = input;
                    expected[std::size_t(g)].push_back(123.0);
                    alone.back().own->ProcessBlock(expected[std::size_t(g)].data());
                }
                RunBiquadGroup(biquads.data(), inputs.data(), outputPointers.data(), count, n);
                for (int g = 0; g < count; ++g) {
                    const TBiquadMember& got = *grouped[std::size_t(g)].biquad;
                    const TBiquadMember& want = *alone[std::size_t(g)].biquad;
                    for (int i = 0; i <= n; ++i)
                        ASSERT_EQ(bits(outputs[std::size_t(g)][std::size_t(i)]),
                                  bits(expected[std::size_t(g)][std::size_t(i)]))
                            << "member " << g << " sample " << i;
                    EXPECT_EQ(bits(got.State.x1), bits(want.State.x1)) << g;
                    EXPECT_EQ(bits(got.State.x2), bits(want.State.x2)) << g;
                    EXPECT_EQ(bits(got.State.y1), bits(want.State.y1)) << g;
                    EXPECT_EQ(bits(got.State.y2), bits(want.State.y2)) << g;
                    EXPECT_EQ(bits(got.In), bits(want.In)) << g;
                    EXPECT_EQ(bits(got.Out), bits(want.Out)) << g;
                }
            }
    }
}

// A flushed output times a1 is a1 (+0): +-0 for a finite a1, but NaN for an infinite or NaN one,
// which flushes every later output too. Here the group gives what the member's own block gives
// with such an a1, in groups of every shape: one pair, two pairs and four.
TEST(BiquadGroup, AnInfiniteOrNaNFeedbackCoefficientGivesTheMembersOwnResults) {
    TDSPRateInfo info = MakeRateInfo(4000, 4); // blocks of four samples
    const std::vector<double> input = {0.5, -0.25, 1e-40, 0.75};
    for (const double a1 : {std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()})
        for (int count : {1, 2, 3, 4, 8}) {
            SCOPED_TRACE(testing::Message() << "a1 " << a1 << ", " << count << " members");
            const auto size = static_cast<std::size_t>(count);
            std::vector<TBiquadMember> grouped(size), alone(size);
            std::vector<std::vector<double>> outputs(size, std::vector<double>(input.size()));
            std::vector<std::vector<double>> expected(size, input);
            std::vector<TBiquadMember*> members;
            std::vector<const double*> inputs;
            std::vector<double*> outputPointers;
            for (std::size_t g = 0; g < size; ++g) {
                for (TBiquadMember* m : {&grouped[g], &alone[g]}) {
                    m->SetRateInfo(&info);
                    m->Coefs = {0.5, 0.25, 0.125, a1, 0.5};
                    m->State = {0.0, 0.0, g % 2 ? 0.0 : 0.5, 0.0};
                }
                members.push_back(&grouped[g]);
                inputs.push_back(input.data());
                outputPointers.push_back(outputs[g].data());
                alone[g].ProcessBlock(expected[g].data());
            }
            RunBiquadGroup(members.data(), inputs.data(), outputPointers.data(), count,
                           int(input.size()));
            for (std::size_t g = 0; g < size; ++g)
                for (std::size_t i = 0; i < input.size(); ++i)
                    EXPECT_EQ(bits(outputs[g][i]), bits(expected[g][i]))
                        << "member " << g << " sample " << i;
        }
}

// Only members whose block is the plain biquad step offer themselves to the group.
TEST(BiquadGroup, OnlyPlainBiquadMembersJoin) {
    struct Case {
        int type;
        bool biquad;
    };
    const Case cases[] = {{0, true},   {2, true},   {5, true},   {19, true}, {20, true},
                          {28, true},  {29, true},  {6, false},  {7, false}, {13, false},
                          {31, false}, {38, false}, {44, false}, {46, false}};
    for (const Case& c : cases) {
        const std::unique_ptr<TDSPFilter> member = TDSPMultiFilter::CreateFilter(c.type);
        EXPECT_EQ(member->AsBiquad() != nullptr, c.biquad) << TDSPMultiFilter::TypeName(c.type);
    }
}

} // namespace
} // namespace brindle
