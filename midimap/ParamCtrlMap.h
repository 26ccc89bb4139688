#pragma once
// The controller map of an instance: for each MIDI controller source (128 CCs, 16384 RPN and
// NRPN numbers, channel pressure, key pressure, pitch bend) an optional entry holding a name and
// a list of targets. A target writes a parameter, a value of the MIDI controller state, re-issues
// the message (alias) or feeds a signal-processor input, each through its own response curve.
//
// The map itself is a plain value edited by one thread at a time; the audio thread reads
// immutable copies of it (see TMapSnapshots).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Controller source codes, the message kinds of the MIDI decoder.
inline constexpr std::uint8_t kSourceCC = 176;
inline constexpr std::uint8_t kSourceRPN = 20;
inline constexpr std::uint8_t kSourceNRPN = 21;
inline constexpr std::uint8_t kSourceChanPressure = 208;
inline constexpr std::uint8_t kSourceKeyPressure = 160;
inline constexpr std::uint8_t kSourcePitchBend = 224;

// Highest number of each list source, plus one.
inline constexpr int kCCNumbers = 128;
inline constexpr int kParamNumbers = 16384; // RPN and NRPN

inline constexpr std::uint8_t kTargetParameter = 0;
inline constexpr std::uint8_t kTargetInternal = 1;
inline constexpr std::uint8_t kTargetAlias = 2;
inline constexpr std::uint8_t kTargetInput = 3;

// Longest entry name kept, in characters.
inline constexpr std::size_t kMappingNameLength = 64;

// Curve fields count in 1/4000.
inline constexpr std::int16_t kCurveUnit = 4000;
inline constexpr std::uint8_t kCurveLinear = 1;
inline constexpr std::int16_t kDefaultCurveSpeed = 1000;

// One target of an entry.
struct TParamCtrl {
    std::uint8_t TargetKind = kTargetParameter;
    // Parameter index, internal number, alias controller number or signal-processor index.
    std::int32_t TargetIndex = -1;
    std::int32_t InputItem = 0;
    std::int32_t Reserved = 0;
    std::int16_t CurveMin = 0;
    std::int16_t CurveMax = kCurveUnit;
    std::uint8_t CurveType = kCurveLinear;
    std::int16_t CurveAmt = 0;
    std::int16_t CurveSpd = kDefaultCurveSpeed;
    bool ShowInSlot = false;
    bool MapAsInteger = false;
    // The four curve fields in units of 1 (field x 0.00025); the curve reads only these.
    double CachedMin = 0.0, CachedMax = 1.0, CachedSpd = 0.25, CachedAmt = 0.0;

    bool HasDefaultCurve() const;
    void SetDefaultCurve();
    void CacheCurve();
};

// Shape s(x) of a curve type for x in 0..1 (types 0 and 11..255 are linear).
float CurveShape(std::uint8_t CurveType, float X);
// The target's response: range, shape and ripple from the cached values, limited to 0..1, in
// single precision.
float EvaluateCurve(const TParamCtrl& Target, float X);

struct TCCMapping {
    std::string Name;
    std::vector<TParamCtrl> Targets;
};

// A target named by its controller number and its position in the entry.
struct TUsedIndex {
    std::int32_t Number;
    std::int32_t Target;
};

class TParamCtrlMap;

// Told after every rebuild. Thread of the editor of the map.
class IControllerMapOwner {
public:
    virtual ~IControllerMapOwner() = default;
    virtual void ControllerMapChanged(const TParamCtrlMap& Map) = 0;
};

class TParamCtrlMap {
public:
    using TCCMappings = std::vector<std::unique_ptr<TCCMapping>>;
    // Asked before an edit overwrites an entry; answers whether to go on.
    using TConfirm = std::function<bool(std::string_view Question)>;

    explicit TParamCtrlMap(IControllerMapOwner* MapOwner = nullptr) : Owner(MapOwner) {}
    // A deep copy without owner: what the audio thread reads.
    TParamCtrlMap(const TParamCtrlMap& Other);
    TParamCtrlMap& operator=(const TParamCtrlMap&) = delete;

    // Editing. Out-of-range types, numbers and positions do nothing (null answers).
    TParamCtrl* AddTarget(std::uint8_t Type, std::uint8_t Kind, int Index, int Number);
    TParamCtrl* AddInputTarget(std::uint8_t Type, std::uint8_t Kind, int Item, int Index,
                               int Number);
    void DeleteEntry(std::uint8_t Type, int Number);
    void DeleteTarget(std::uint8_t Type, int Number, int Position);
    // Moves a whole entry; an occupied destination is overwritten only when Confirm agrees.
    bool MoveEntry(std::uint8_t Type, int Number, std::uint8_t NewType, int NewNumber,
                   const TConfirm& Confirm);
    // The number a new mapping of Type should use, or -1. May lengthen the list.
    int NextFreeNumber(std::uint8_t Type);
    void Clear();
    void BeginMapUpdate() { ++UpdateCount; }
    void EndMapUpdate();
    void Rebuild();

    // Lookups.
    TCCMapping* GetEntry(std::uint8_t Type, int Number);
    const TCCMapping* GetEntry(std::uint8_t Type, int Number) const;
    TParamCtrl* FindTarget(std::uint8_t Type, int Number, int Position);
    const TParamCtrl* FindTarget(std::uint8_t Type, int Number, int Position) const;
    const TCCMappings* List(std::uint8_t Type) const;
    const std::vector<TUsedIndex>* Used(std::uint8_t Type) const;
    bool Empty() const;

    TCCMappings CCList, RPNList, NRPNList;
    std::unique_ptr<TCCMapping> ChanPressureEntry, KeyPressureEntry, PitchBendEntry;
    std::vector<TUsedIndex> UsedCC, UsedRPN, UsedNRPN;
    int UpdateCount = 0;
    IControllerMapOwner* Owner = nullptr;

private:
    TCCMappings* MutableList(std::uint8_t Type);
    std::unique_ptr<TCCMapping>* Slot(std::uint8_t Type, int Number, bool Grow);
    TParamCtrl* AddMatching(std::uint8_t Type, int Number, const TParamCtrl& Wanted,
                            bool MatchItem);
};

// Highest number plus one a source accepts (1 for the single sources, 0 for unknown codes).
int SourceNumberLimit(std::uint8_t Type);

} // namespace brindle
