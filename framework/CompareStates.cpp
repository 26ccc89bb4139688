/*
 * Implements the A/B commands as functions that take the compare state and the live values and
 * return a new state. Where the parameters must change, they also return the values to show, and
 * the caller applies both. A stored entry may be shorter than the parameter list or empty, and
 * Overlay fills the gap from the live values. The writer stores both states at full length, the
 * shown one from the live values. The reader checks the header, version and size before using any
 * value, clamps each value into 0..1 and drops values past Count.
 */
#include "framework/CompareStates.h"

#include <algorithm>

namespace brindle {

namespace {

// The reader refuses any block whose version differs from this one.
constexpr std::uint16_t kCompareVersion = 1;
// version, shown state, count
constexpr std::size_t kCompareHeader = 2 + 1 + 4;

// The live values with a stored state laid over them (a shorter or never stored state leaves
// the rest as they are).
std::vector<float> Overlay(std::span<const float> Live, const std::vector<float>& Stored) {
    // Starting from the live values leaves the parameters that the stored state lacks at their
    // live values. Stored values beyond the live count are ignored.
    std::vector<float> shown(Live.begin(), Live.end());
    std::copy_n(Stored.begin(), std::min(Stored.size(), shown.size()), shown.begin());
    return shown;
}

float Clamped(float Value) {
    // Example: 1.5 gives 1, and -0.2 gives 0.
    return Value >= 0.0f ? std::min(Value, 1.0f) : 0.0f; // NaN gives 0
}

} // namespace

// Example: Active 0, Target 1, Live [0.2, 0.5], Stored[1] [0.7]. The result has Stored[0] [0.2,
// 0.5], Shown [0.7, 0.5], Active 1 and Stored[1] empty.
TCompareResult SwitchCompare(const TCompareState& State, int Target, std::span<const float> Live) {
    TCompareResult result{{}, State};
    // An invalid target, or the one already shown, returns the state unchanged with an empty
    // Shown, so the parameters keep their values.
    if ((Target != 0 && Target != 1) || Target == State.Active)
        return result;
    result.State.Stored[std::size_t(State.Active)].assign(Live.begin(), Live.end());
    result.Shown = Overlay(Live, State.Stored[std::size_t(Target)]);
    result.State.Active = Target;
    // The parameters now hold the target's values, so its stored entry would only go stale.
    result.State.Stored[std::size_t(Target)].clear();
    return result;
}

TCompareResult CopyCompare(const TCompareState& State, int From, int To,
                           std::span<const float> Live) {
    TCompareResult result{{}, State};
    if (From < 0 || From > 1 || To < 0 || To > 1 || From == To)
        return result;
    // When From is shown, the live values are stored into To and the parameters stay. Otherwise
    // From is the stored one and To is shown, so the parameters take From's values and the state
    // stays unchanged.
    if (From == State.Active)
        result.State.Stored[std::size_t(To)].assign(Live.begin(), Live.end());
    else
        result.Shown = Overlay(Live, State.Stored[std::size_t(From)]);
    return result;
}

void WriteCompareBlock(TByteWriter& Stream, const TCompareState& State,
                       std::span<const float> Live) {
    const std::size_t count = Live.size();
    Stream.Raw(kCompareMagic);
    // The length covers the 7-byte header plus two float arrays: for count 3 it is 7 + 24 = 31.
    Stream.I32(std::int32_t(kCompareHeader + 2 * 4 * count));
    Stream.U16(kCompareVersion);
    Stream.U8(std::uint8_t(State.Active));
    Stream.I32(std::int32_t(count));
    for (int which = 0; which < 2; ++which) {
        // The shown state comes from Live. The other is overlaid on Live, so count floats are
        // written even when its stored entry is short or empty.
        const std::vector<float> values = which == State.Active
                                              ? std::vector<float>(Live.begin(), Live.end())
                                              : Overlay(Live, State.Stored[std::size_t(which)]);
        for (const float value : values)
            Stream.F32(value);
    }
}

TCompareRead ReadCompareBlock(TByteReader& Stream, std::size_t Count) {
    TCompareRead read;
    // When the magic is absent, Expect leaves the position in place, so the caller can read
    // whatever stands there instead.
    if (!Stream.Expect(kCompareMagic))
        return read;
    read.Present = true;
    std::int32_t length = 0;
    // A declared length that runs past the data moves the reader to the end. The result is then
    // Present with an Error.
    if (!Stream.I32(length) || length < 0 || std::size_t(length) > Stream.Remaining()) {
        Stream.Seek(Stream.Size());
        read.Error = "the A/B compare block is cut short";
        return read;
    }
    std::span<const std::uint8_t> body;
    // This read cannot fail after the check above. The separate reader over body keeps the fields
    // inside the declared length, and the outer reader already stands after the block even if the
    // body is then refused.
    Stream.Raw(std::size_t(length), body);
    TByteReader in(body);
    std::uint16_t version = 0;
    std::uint8_t active = 0;
    std::int32_t count = 0;
    if (!in.U16(version) || !in.U8(active) || !in.I32(count)) {
        read.Error = "the A/B compare block is cut short";
        return read;
    }
    // The count must fill the rest of the body exactly, at 8 bytes per parameter (one float each
    // for A and B).
    if (version != kCompareVersion || active > 1 || count < 0 ||
        std::size_t(count) * 8 != in.Remaining()) {
        read.Error = "the A/B compare block is not one this version reads";
        return read;
    }
    TCompareState state;
    state.Active = active;
    for (std::vector<float>& values : state.Stored) {
        for (std::int32_t i = 0; i < count; ++i) {
            float value = 0.0f;
            in.F32(value);
            // Values past Count are read but dropped. A block with fewer than Count values leaves
            // its entries short, and Overlay later fills them from the live values.
            if (std::size_t(i) < Count)
                values.push_back(Clamped(value));
        }
    }
    // The active state's values are the ones the parameters hold, so its stored entry is left
    // empty.
    state.Stored[active].clear(); // the program's values are the shown state
    read.State = std::move(state);
    return read;
}

} // namespace brindle
