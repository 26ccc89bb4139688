/*
 * Stores and edits the controller map and computes each target's response. Editing goes through
 * Slot, which finds or grows the storage for a source and number; additions then call Rebuild.
 * Rebuild refills the used-index lists, caches the scaled curve fields that EvaluateCurve reads,
 * and tells the owner. BeginMapUpdate/EndMapUpdate defer Rebuild until the outermost pair closes.
 * The copy constructor gives the owner-free deep copy that the audio thread reads.
 */
#include "midimap/ParamCtrlMap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brindle {

namespace {

// Lists grow by this many slots until they hold the number asked for.
constexpr std::size_t kListGrowth = 10;
// NextFreeNumber lengthens a full list by this many slots.
constexpr std::size_t kFreeGrowth = 20;
// A full RPN or NRPN list of at least this many slots has no free number.
constexpr std::size_t kParamListFull = 16372;
// A full CC list shorter than this is lengthened for a free number.
constexpr std::size_t kCCListFull = 127;
// Curve field units to 1.
constexpr double kCurveScale = 0.00025;

// A non-positive n leaves r at 1.
float Power(float x, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i)
        r *= x;
    return r;
}

// Null slots stay null, so a copied list keeps its length and every entry keeps its number.
std::unique_ptr<TCCMapping> CopyEntry(const std::unique_ptr<TCCMapping>& entry) {
    return entry ? std::make_unique<TCCMapping>(*entry) : nullptr;
}

TParamCtrlMap::TCCMappings CopyList(const TParamCtrlMap::TCCMappings& list) {
    TParamCtrlMap::TCCMappings copy;
    copy.reserve(list.size());
    for (const auto& entry : list)
        copy.push_back(CopyEntry(entry));
    return copy;
}

} // namespace

// True only when every curve field equals what SetDefaultCurve writes.
bool TParamCtrl::HasDefaultCurve() const {
    return CurveType == kCurveLinear && CurveMin == 0 && CurveMax == kCurveUnit && CurveAmt == 0 &&
           CurveSpd == kDefaultCurveSpeed;
}

void TParamCtrl::SetDefaultCurve() {
    CurveType = kCurveLinear;
    CurveMin = 0;
    CurveMax = kCurveUnit;
    CurveAmt = 0;
    CurveSpd = kDefaultCurveSpeed;
}

// Must run after any change to the curve fields, because EvaluateCurve reads only the cached
// values; for example CurveMax 4000 caches 1.0 and CurveSpd 1000 caches 0.25.
void TParamCtrl::CacheCurve() {
    CachedMin = CurveMin * kCurveScale;
    CachedMax = CurveMax * kCurveScale;
    CachedSpd = CurveSpd * kCurveScale;
    CachedAmt = CurveAmt * kCurveScale;
}

// Types 2 to 4 raise X to that power; 5 to 7 ease in on the low half and out on the high half, and
// 8 to 10 do the reverse. For example, type 5 at X 0.25 gives u 0.5 and 0.125, and at X 0.75 gives
// m 0.5 and 0.875.
float CurveShape(std::uint8_t CurveType, float X) {
    // The centre curves work on each half scaled to 0..1: u below the centre, m above it.
    const float u = 2.0f * X;
    const float m = 2.0f * (X - 0.5f);
    const bool low = X < 0.5f;
    switch (CurveType) {
    case 2:
    case 3:
    case 4:
        return Power(X, CurveType);
    case 5:
        return low ? 0.5f * u * u : 0.5f * m * (2.0f - m) + 0.5f;
    case 6:
    case 7: {
        // Types 6 and 7 use cubes and fourth powers; type 5 is the squared case written out.
        const int n = CurveType - 3;
        return low ? 0.5f * Power(u, n) : 0.5f * (1.0f - Power(1.0f - m, n)) + 0.5f;
    }
    case 8:
        return low ? 0.5f * u * (2.0f - u) : 0.5f * m * m + 0.5f;
    case 9:
    case 10: {
        // Types 9 and 10 map to powers 3 and 4, mirroring 6 and 7.
        const int n = CurveType - 6;
        return low ? 0.5f * (1.0f - Power(1.0f - u, n)) : 0.5f * Power(m, n) + 0.5f;
    }
    default:
        return X;
    }
}

float EvaluateCurve(const TParamCtrl& Target, float X) {
    const float lo = float(Target.CachedMin);
    const float hi = float(Target.CachedMax);
    const float spd = float(Target.CachedSpd);
    const float amt = float(Target.CachedAmt);
    // The ripple makes 48 x CachedSpd sine cycles across 0..1, so the default speed of 0.25 gives
    // 12 cycles; an amount of 0 skips the sine.
    const float ripple =
        amt == 0.0f ? 0.0f : std::sin(2.0f * std::numbers::pi_v<float> * 48.0f * spd * X) * amt;
    // With the default curve (lo 0, hi 1, no ripple, linear shape), out equals X.
    const float out = lo + (hi - lo) * CurveShape(Target.CurveType, X) + ripple;
    if (out > 1.0f)
        return 1.0f;
    // NaN fails both comparisons, so it is caught explicitly and mapped to 0.
    return out < 0.0f || std::isnan(out) ? 0.0f : out;
}

int SourceNumberLimit(std::uint8_t Type) {
    switch (Type) {
    case kSourceCC:
        return kCCNumbers;
    case kSourceRPN:
    case kSourceNRPN:
        return kParamNumbers;
    case kSourceChanPressure:
    case kSourceKeyPressure:
    case kSourcePitchBend:
        return 1;
    default:
        return 0;
    }
}

// UpdateCount and Owner are not copied, so the copy starts at 0 with no owner and its rebuilds
// notify no one.
TParamCtrlMap::TParamCtrlMap(const TParamCtrlMap& Other)
    : CCList(CopyList(Other.CCList)), RPNList(CopyList(Other.RPNList)),
      NRPNList(CopyList(Other.NRPNList)), ChanPressureEntry(CopyEntry(Other.ChanPressureEntry)),
      KeyPressureEntry(CopyEntry(Other.KeyPressureEntry)),
      PitchBendEntry(CopyEntry(Other.PitchBendEntry)), UsedCC(Other.UsedCC), UsedRPN(Other.UsedRPN),
      UsedNRPN(Other.UsedNRPN) {}

TParamCtrlMap::TCCMappings* TParamCtrlMap::MutableList(std::uint8_t Type) {
    return const_cast<TCCMappings*>(List(Type));
}

const TParamCtrlMap::TCCMappings* TParamCtrlMap::List(std::uint8_t Type) const {
    switch (Type) {
    case kSourceCC:
        return &CCList;
    case kSourceRPN:
        return &RPNList;
    case kSourceNRPN:
        return &NRPNList;
    default:
        return nullptr;
    }
}

const std::vector<TUsedIndex>* TParamCtrlMap::Used(std::uint8_t Type) const {
    switch (Type) {
    case kSourceCC:
        return &UsedCC;
    case kSourceRPN:
        return &UsedRPN;
    case kSourceNRPN:
        return &UsedNRPN;
    default:
        return nullptr;
    }
}

// The storage of (Type, Number); with Grow a list is lengthened in steps of ten to hold Number.
// Null for unknown types and numbers the source does not have.
std::unique_ptr<TCCMapping>* TParamCtrlMap::Slot(std::uint8_t Type, int Number, bool Grow) {
    switch (Type) {
    case kSourceChanPressure:
        return &ChanPressureEntry;
    case kSourceKeyPressure:
        return &KeyPressureEntry;
    case kSourcePitchBend:
        return &PitchBendEntry;
    default:
        break;
    }
    TCCMappings* list = MutableList(Type);
    // Negative numbers, numbers at or past the source's limit and unknown types are rejected
    // before any growing.
    if (!list || Number < 0 || Number >= SourceNumberLimit(Type))
        return nullptr;
    if (std::size_t(Number) >= list->size()) {
        if (!Grow)
            return nullptr;
        std::size_t length = list->size();
        // Grows in steps of kListGrowth past Number; for example, Number 25 on an empty list gives
        // length 30.
        while (length <= std::size_t(Number))
            length += kListGrowth;
        list->resize(length);
    }
    return &(*list)[std::size_t(Number)];
}

TCCMapping* TParamCtrlMap::GetEntry(std::uint8_t Type, int Number) {
    // With Grow false the lookup never resizes a list, so the const overload below does not change
    // the map.
    auto* slot = Slot(Type, Number, false);
    return slot ? slot->get() : nullptr;
}

const TCCMapping* TParamCtrlMap::GetEntry(std::uint8_t Type, int Number) const {
    return const_cast<TParamCtrlMap*>(this)->GetEntry(Type, Number);
}

TParamCtrl* TParamCtrlMap::FindTarget(std::uint8_t Type, int Number, int Position) {
    TCCMapping* entry = GetEntry(Type, Number);
    if (!entry || Position < 0 || std::size_t(Position) >= entry->Targets.size())
        return nullptr;
    return &entry->Targets[std::size_t(Position)];
}

const TParamCtrl* TParamCtrlMap::FindTarget(std::uint8_t Type, int Number, int Position) const {
    return const_cast<TParamCtrlMap*>(this)->FindTarget(Type, Number, Position);
}

// Returns an existing target of the same kind and index (and input item when MatchItem) without
// rebuilding; otherwise it creates the entry if needed, appends Wanted and rebuilds.
TParamCtrl* TParamCtrlMap::AddMatching(std::uint8_t Type, int Number, const TParamCtrl& Wanted,
                                       bool MatchItem) {
    auto* slot = Slot(Type, Number, true);
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = std::make_unique<TCCMapping>();
    auto& targets = (*slot)->Targets;
    for (TParamCtrl& target : targets)
        if (target.TargetKind == Wanted.TargetKind && target.TargetIndex == Wanted.TargetIndex &&
            (!MatchItem || target.InputItem == Wanted.InputItem))
            return &target;
    targets.push_back(Wanted);
    // The answer points into the entry: the rebuild below does not change the target list.
    TParamCtrl* added = &targets.back();
    Rebuild();
    return added;
}

TParamCtrl* TParamCtrlMap::AddTarget(std::uint8_t Type, std::uint8_t Kind, int Index, int Number) {
    TParamCtrl wanted;
    wanted.TargetKind = Kind;
    wanted.TargetIndex = Index;
    return AddMatching(Type, Number, wanted, false);
}

TParamCtrl* TParamCtrlMap::AddInputTarget(std::uint8_t Type, std::uint8_t Kind, int Item, int Index,
                                          int Number) {
    // Only CC, RPN and NRPN sources can take input targets; the single sources answer null here.
    if (!List(Type))
        return nullptr;
    TParamCtrl wanted;
    wanted.TargetKind = Kind;
    wanted.TargetIndex = Index;
    wanted.InputItem = Item;
    return AddMatching(Type, Number, wanted, true);
}

// Neither delete rebuilds, so the used lists and the owner see the change only at the next
// Rebuild.
void TParamCtrlMap::DeleteEntry(std::uint8_t Type, int Number) {
    if (auto* slot = Slot(Type, Number, false))
        slot->reset();
}

void TParamCtrlMap::DeleteTarget(std::uint8_t Type, int Number, int Position) {
    TCCMapping* entry = GetEntry(Type, Number);
    if (entry && Position >= 0 && std::size_t(Position) < entry->Targets.size())
        entry->Targets.erase(entry->Targets.begin() + Position);
}

bool TParamCtrlMap::MoveEntry(std::uint8_t Type, int Number, std::uint8_t NewType, int NewNumber,
                              const TConfirm& Confirm) {
    auto* from = Slot(Type, Number, false);
    // The source must hold an entry and the destination number must lie within the new type's
    // limit.
    if (!from || !*from || SourceNumberLimit(NewType) <= NewNumber || NewNumber < 0)
        return false;
    // Moving onto itself does nothing; for a single source with the same type, that is the only
    // slot.
    if (Type == NewType && (Number == NewNumber || List(Type) == nullptr))
        return false;
    // Without a Confirm callback, an occupied destination is overwritten without asking.
    if (const TCCMapping* existing = GetEntry(NewType, NewNumber); existing) {
        if (Confirm && !Confirm("Moving mapping to already allocated mapping index, overwrite?"))
            return false;
    }
    std::unique_ptr<TCCMapping> moving = std::move(*from);
    auto* to = Slot(NewType, NewNumber, true); // may reallocate the list `from` pointed into
    *to = std::move(moving);
    return true;
}

int TParamCtrlMap::NextFreeNumber(std::uint8_t Type) {
    switch (Type) {
    case kSourceChanPressure:
    case kSourceKeyPressure:
    case kSourcePitchBend:
        // A single source has only number 0, free when its entry is empty.
        return *Slot(Type, 0, false) ? -1 : 0;
    default:
        break;
    }
    TCCMappings* list = MutableList(Type);
    if (!list)
        return -1;
    const int limit = SourceNumberLimit(Type);
    // The first null slot is reused before the list is lengthened.
    const auto empty = std::find(list->begin(), list->end(), nullptr);
    if (empty != list->end()) {
        const int n = int(empty - list->begin());
        return n < limit ? n : -1;
    }
    // For example, a full CC list of 120 slots is lengthened to 140 and 120 is returned; a full CC
    // list of 127 or more slots answers -1.
    const std::size_t full = Type == kSourceCC ? kCCListFull : kParamListFull;
    if (list->size() >= full)
        return -1;
    const int candidate = int(list->size());
    list->resize(list->size() + kFreeGrowth);
    return candidate < limit ? candidate : -1;
}

void TParamCtrlMap::Clear() {
    // Clearing the lists drops every entry, and with them every number their slots held.
    for (TCCMappings* list : {&CCList, &RPNList, &NRPNList})
        list->clear();
    UsedCC.clear();
    UsedRPN.clear();
    UsedNRPN.clear();
    ChanPressureEntry.reset();
    KeyPressureEntry.reset();
    PitchBendEntry.reset();
    Rebuild();
}

void TParamCtrlMap::EndMapUpdate() {
    // An unmatched End at count 0 does nothing; only closing the outermost Begin rebuilds.
    if (UpdateCount > 0 && --UpdateCount == 0)
        Rebuild();
}

void TParamCtrlMap::Rebuild() {
    // Inside a BeginMapUpdate/EndMapUpdate pair the work waits for the final EndMapUpdate.
    if (UpdateCount != 0)
        return;
    const std::pair<TCCMappings*, std::vector<TUsedIndex>*> lists[] = {
        {&CCList, &UsedCC}, {&RPNList, &UsedRPN}, {&NRPNList, &UsedNRPN}};
    for (auto [list, used] : lists) {
        used->clear();
        for (std::size_t n = 0; n < list->size(); ++n) {
            TCCMapping* entry = (*list)[n].get();
            if (!entry)
                continue;
            for (std::size_t t = 0; t < entry->Targets.size(); ++t) {
                TParamCtrl& target = entry->Targets[t];
                // Targets with a negative index are left out of the used list and keep their old
                // cached curve.
                if (target.TargetIndex < 0)
                    continue;
                target.CacheCurve();
                // Each used record names the controller number and the target's position in that
                // entry, so position t stays valid only until targets are added or removed.
                used->push_back({std::int32_t(n), std::int32_t(t)});
            }
        }
    }
    // Channel and key pressure targets are cached whatever their index; pitch bend targets only
    // with an index of 0 or more.
    for (TCCMapping* entry : {ChanPressureEntry.get(), KeyPressureEntry.get()})
        if (entry)
            for (TParamCtrl& target : entry->Targets)
                target.CacheCurve();
    if (PitchBendEntry)
        for (TParamCtrl& target : PitchBendEntry->Targets)
            if (target.TargetIndex >= 0)
                target.CacheCurve();
    // The owner is told last, once every cached curve and used list is current.
    if (Owner)
        Owner->ControllerMapChanged(*this);
}

bool TParamCtrlMap::Empty() const {
    // Lists may hold null slots after growing or deleting, so each slot is checked rather than the
    // list size.
    const auto none = [](const TCCMappings& list) {
        return std::all_of(list.begin(), list.end(), [](const auto& e) { return !e; });
    };
    return none(CCList) && none(RPNList) && none(NRPNList) && !ChanPressureEntry &&
           !KeyPressureEntry && !PitchBendEntry;
}

} // namespace brindle
