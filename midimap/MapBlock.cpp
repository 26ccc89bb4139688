/*
 * Turns a TParamCtrlMap into a little-endian byte block and back. After the magic and a 16-bit
 * version come four sections in fixed order: the used targets of the CC, RPN and NRPN lists; the
 * targets of the channel-pressure, key-pressure and pitch-bend entries; the names of list entries;
 * and the names of the single entries. TBlockWriter appends to a caller's vector and can patch a
 * count written earlier, and TBlockReader reads from a span with a sticky failure flag, so each
 * section loop stops at the first short read. WriteTarget and ReadTarget share one record layout
 * and must change together.
 */
#include "midimap/MapBlock.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace brindle {

namespace {

constexpr char kMagic[4] = {'P', 'c', 'M', 'p'};
// Curve tag of a target with the default curve; nothing of the curve follows it.
constexpr std::uint8_t kDefaultCurveTag = 255;
// The single sources in stored order.
constexpr std::uint8_t kSingleSources[] = {kSourceChanPressure, kSourceKeyPressure,
                                           kSourcePitchBend};
constexpr std::uint8_t kListSources[] = {kSourceCC, kSourceRPN, kSourceNRPN};

class TBlockWriter {
public:
    // Appends without clearing the vector, so Position answers absolute offsets into it, including
    // any bytes that were already there.
    explicit TBlockWriter(std::vector<std::uint8_t>& Stream) : Out(Stream) {}

    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        Out.insert(Out.end(), p, p + size);
    }
    template <typename T> void Value(T v) {
        std::uint8_t bytes[sizeof(T)];
        // Going through the unsigned type keeps the shifts defined for negative values: an int16
        // of -1 is written as two 0xFF bytes.
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = std::uint8_t(u >> (8 * i));
        Bytes(bytes, sizeof(T));
    }
    // A 16-bit count n = length + 1, then a length byte and the characters.
    void ShortString(std::string_view text) {
        // A 300-character name is cut to 255 and written as count 256, length byte 255 and 255
        // characters; an empty one is written as count 1 and length 0.
        const std::size_t length = std::min<std::size_t>(text.size(), 255);
        Value<std::uint16_t>(std::uint16_t(length + 1));
        Value<std::uint8_t>(std::uint8_t(length));
        Bytes(text.data(), length);
    }
    std::size_t Position() const { return Out.size(); }
    void Patch32(std::size_t at, std::int32_t v) {
        // at must be an offset that already holds four bytes, such as a Position taken before
        // writing a 32-bit placeholder.
        for (std::size_t i = 0; i < 4; ++i)
            Out[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    }

private:
    std::vector<std::uint8_t>& Out;
};

// Bounds-checked little-endian reads; after the first read past the end every read fails.
class TBlockReader {
public:
    TBlockReader(std::span<const std::uint8_t> data, std::size_t position)
        : Data(data), Pos(position) {}

    bool Ok() const { return Good; }
    std::size_t Position() const { return Pos; }
    bool Bytes(void* out, std::size_t size) {
        // Pos > size is tested first so that Data.size() - Pos cannot wrap when the starting
        // position is already past the end.
        if (!Good || Pos > Data.size() || Data.size() - Pos < size) {
            Good = false;
            return false;
        }
        std::memcpy(out, Data.data() + Pos, size);
        Pos += size;
        return true;
    }
    template <typename T> T Value() {
        std::uint8_t bytes[sizeof(T)] = {};
        if (!Bytes(bytes, sizeof(T)))
            return T{};
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= std::make_unsigned_t<T>(std::make_unsigned_t<T>(bytes[i]) << (8 * i));
        return static_cast<T>(u);
    }
    std::string ShortString() {
        const std::uint16_t count = Value<std::uint16_t>();
        if (!Good || count == 0)
            return {};
        std::string bytes(count, '\0');
        if (!Bytes(bytes.data(), count))
            return {};
        // The length byte is capped by the count: a count of 4 with a length byte of 10 gives 3
        // characters.
        const std::size_t length = std::min<std::size_t>(std::uint8_t(bytes[0]), count - 1u);
        return bytes.substr(1, length);
    }

private:
    std::span<const std::uint8_t> Data;
    std::size_t Pos;
    bool Good = true;
};

std::string_view Trimmed(std::string_view text) {
    // Every byte up to the space counts as blank, control characters included; bytes of 128 and up
    // are kept because the test is on the unsigned value.
    const auto blank = [](char c) { return std::uint8_t(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

void WriteTarget(TBlockWriter& out, std::int32_t number, const TParamCtrl& target) {
    // Record layout: number, kind, index, two flag bytes, input item, reserved word for input
    // targets only, then the curve tag and, unless it is the default tag, four 16-bit curve
    // values.
    out.Value<std::int32_t>(number);
    out.Value<std::uint8_t>(target.TargetKind);
    out.Value<std::int32_t>(target.TargetIndex);
    out.Value<std::uint8_t>(target.ShowInSlot ? 1 : 0);
    out.Value<std::uint8_t>(target.MapAsInteger ? 1 : 0);
    out.Value<std::int32_t>(target.InputItem);
    if (target.TargetKind == kTargetInput)
        out.Value<std::int32_t>(target.Reserved);
    if (target.HasDefaultCurve()) {
        out.Value<std::uint8_t>(kDefaultCurveTag);
        return;
    }
    out.Value<std::uint8_t>(target.CurveType);
    out.Value<std::int16_t>(target.CurveMin);
    out.Value<std::int16_t>(target.CurveMax);
    out.Value<std::int16_t>(target.CurveAmt);
    out.Value<std::int16_t>(target.CurveSpd);
}

// Reads one record into the map under Source. Records the map cannot hold (numbers outside the
// source) are read and dropped.
void ReadTarget(TBlockReader& in, TParamCtrlMap& map, std::uint8_t source, std::uint16_t version) {
    std::int32_t number = in.Value<std::int32_t>();
    const std::uint8_t kind = in.Value<std::uint8_t>();
    const std::int32_t index = in.Value<std::int32_t>();
    // Only the first three fields are checked here; later failed reads yield zeros, and the
    // caller's loop stops on !Ok.
    if (!in.Ok())
        return;
    if (SourceNumberLimit(source) == 1)
        number = 0; // single sections store 0; the number means nothing there
    TParamCtrl dropped;
    // When the map refuses the target, the rest of the record is still read into a local so the
    // stream stays aligned for the next record.
    TParamCtrl* target = map.AddTarget(source, kind, index, number);
    TParamCtrl& into = target ? *target : dropped;
    into.ShowInSlot = in.Value<std::uint8_t>() != 0;
    // Any version below 2 has no MapAsInteger byte, so reading it there would shift every later
    // field.
    into.MapAsInteger = version >= 2 ? in.Value<std::uint8_t>() != 0 : false;
    into.InputItem = in.Value<std::int32_t>();
    if (kind == kTargetInput)
        into.Reserved = in.Value<std::int32_t>();
    const std::uint8_t tag = in.Value<std::uint8_t>();
    if (tag == kDefaultCurveTag) {
        into.SetDefaultCurve();
        return;
    }
    into.CurveType = tag;
    into.CurveMin = in.Value<std::int16_t>();
    into.CurveMax = in.Value<std::int16_t>();
    into.CurveAmt = in.Value<std::int16_t>();
    into.CurveSpd = in.Value<std::int16_t>();
}

const std::unique_ptr<TCCMapping>& SingleEntry(const TParamCtrlMap& map, std::uint8_t source) {
    switch (source) {
    case kSourceChanPressure:
        return map.ChanPressureEntry;
    case kSourceKeyPressure:
        return map.KeyPressureEntry;
    default:
        // Any other source lands here; both callers pass only kSingleSources.
        return map.PitchBendEntry;
    }
}

// Whether reading the block back recreates the entry: list entries come back through their
// stored targets (those with an index), single entries through any target. Names and tags are
// written only for these, so a block read and written again gives the same bytes.
bool Restored(const TCCMapping* entry, bool single) {
    if (!entry)
        return false;
    return std::any_of(entry->Targets.begin(), entry->Targets.end(),
                       [single](const TParamCtrl& t) { return single || t.TargetIndex >= 0; });
}

void SetName(TCCMapping* entry, std::string name) {
    if (!entry)
        return;
    // Names longer than kMappingNameLength are cut to it.
    if (name.size() > kMappingNameLength)
        name.resize(kMappingNameLength);
    entry->Name = std::move(name);
}

} // namespace

std::int32_t WriteMapBlock(const TParamCtrlMap& Map, std::vector<std::uint8_t>& Stream) {
    TBlockWriter out(Stream);
    // The returned size is measured from here, not from the start of Stream.
    const std::size_t start = out.Position();
    out.Bytes(kMagic, sizeof kMagic);
    out.Value<std::uint16_t>(kMapBlockVersion);
    for (std::uint8_t source : kListSources) {
        const auto& used = *Map.Used(source);
        const auto& list = *Map.List(source);
        // Each used pair names a list entry and one of its targets, so only those targets are
        // written and the count is the number of pairs.
        out.Value<std::int32_t>(std::int32_t(used.size()));
        for (const TUsedIndex& pair : used)
            WriteTarget(out, pair.Number,
                        list[std::size_t(pair.Number)]->Targets[std::size_t(pair.Target)]);
    }
    for (std::uint8_t source : kSingleSources) {
        const TCCMapping* entry = SingleEntry(Map, source).get();
        const bool stored = Restored(entry, true);
        // The tag byte is the source when the entry is stored and 0 otherwise; 0 is followed by
        // nothing.
        out.Value<std::uint8_t>(stored ? source : 0);
        if (!stored)
            continue;
        out.Value<std::int32_t>(std::int32_t(entry->Targets.size()));
        for (const TParamCtrl& target : entry->Targets)
            WriteTarget(out, 0, target);
    }
    for (std::uint8_t source : kListSources) {
        const auto& list = *Map.List(source);
        const std::size_t countAt = out.Position();
        // Placeholder: the name count is known only after blank and unrestored entries are
        // skipped, and Patch32 fills it in below.
        out.Value<std::int32_t>(0);
        std::int32_t count = 0;
        for (std::size_t n = 0; n < list.size(); ++n) {
            if (!Restored(list[n].get(), false))
                continue;
            // Names are trimmed before writing, and blank ones are left out, so such an entry
            // comes back with whatever name its reader-side entry starts with.
            const std::string_view name = Trimmed(list[n]->Name);
            if (name.empty())
                continue;
            out.Value<std::uint16_t>(std::uint16_t(n));
            out.ShortString(name);
            ++count;
        }
        out.Patch32(countAt, count);
    }
    for (std::uint8_t source : kSingleSources) {
        const TCCMapping* entry = SingleEntry(Map, source).get();
        const std::string_view name =
            Restored(entry, true) ? Trimmed(entry->Name) : std::string_view();
        out.Value<std::uint8_t>(name.empty() ? 0 : source);
        if (!name.empty())
            out.ShortString(name);
    }
    return std::int32_t(out.Position() - start);
}

std::int32_t ReadMapBlock(TParamCtrlMap& Map, std::span<const std::uint8_t> Data,
                          std::size_t Position) {
    TBlockReader in(Data, Position);
    char magic[4] = {};
    // The magic is checked before BeginMapUpdate, so a missing block returns 0 with the map
    // untouched.
    if (!in.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return 0;
    const std::uint16_t version = in.Value<std::uint16_t>();
    Map.BeginMapUpdate();
    // The guard closes the update on every return path, including exceptions thrown from the map.
    struct TEndUpdate {
        TParamCtrlMap& Map;
        ~TEndUpdate() { Map.EndMapUpdate(); }
    } end{Map};
    // The map is cleared inside the update, so the reader always replaces it rather than merging
    // into it.
    Map.Clear();
    for (std::uint8_t source : kListSources) {
        const std::int32_t count = in.Value<std::int32_t>();
        // A negative or garbled count does not run the loop; a short read stops it at once.
        for (std::int32_t i = 0; i < count && in.Ok(); ++i)
            ReadTarget(in, Map, source, version);
    }
    for (std::uint8_t source : kSingleSources) {
        // Any nonzero tag counts as present; its value is not compared with the source.
        if (in.Value<std::uint8_t>() == 0)
            continue;
        const std::int32_t count = in.Value<std::int32_t>();
        for (std::int32_t i = 0; i < count && in.Ok(); ++i)
            ReadTarget(in, Map, source, version);
    }
    for (std::uint8_t source : kListSources) {
        const std::int32_t count = in.Value<std::int32_t>();
        for (std::int32_t i = 0; i < count && in.Ok(); ++i) {
            const std::uint16_t number = in.Value<std::uint16_t>();
            std::string name = in.ShortString();
            // The name is applied only after a complete read, and SetName ignores numbers that
            // have no entry.
            if (in.Ok())
                SetName(Map.GetEntry(source, number), std::move(name));
        }
    }
    for (std::uint8_t source : kSingleSources) {
        if (in.Value<std::uint8_t>() == 0)
            continue;
        std::string name = in.ShortString();
        if (in.Ok())
            SetName(Map.GetEntry(source, 0), std::move(name));
    }
    // A block cut short is consumed up to the end of the data it had.
    return std::int32_t((in.Ok() ? in.Position() : Data.size()) - Position);
}

} // namespace brindle
