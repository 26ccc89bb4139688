#pragma once
// The filter slot every effect uses: owns one member of the filter family, chosen by a type
// index 0..50, and exchanges it for another member when the type changes, carrying cutoff,
// resonance and bandwidth over. Effects set the three filter parameters directly on Filter()
// and process through ProcessBlock or Process.
//
// Threads: SetType comes from the parameter path while audio may run; the caller holds the lock
// that serialises the slot's exchanges with its blocks (the engine applies parameters and runs
// its block under the instance lock) for the whole exchange, and Process and ProcessBlock run
// under that same lock; ProcessBuffer also checks Ready. An exchange on the audio thread takes a
// fresh member that Upkeep prepared and puts the old one aside, so it neither allocates nor
// frees; elsewhere it makes and frees members itself.
//
// Glides: when cutoff, resonance or bandwidth changed since the last block (automation, the
// modulation matrix), ProcessBlock moves the member from the settings it ran with to the new ones
// across the block, a step every kSettingGlideStep samples (cutoff geometrically, the other two
// linearly), ending on exactly the new settings: a moving filter sweeps instead of jumping once
// a millisecond, and a held one runs exactly the coefficients it always did. The first block,
// and the first after a clear, a type or a rate change, takes the settings at once.

#include "dsp/Filter.h"
#include "dsp/StandbyPool.h"

#include <atomic>
#include <limits>
#include <memory>
#include <string_view>

namespace brindle {

inline constexpr int kFilterTypeCount = 51;

class TDSPMultiFilter : public TDSPControl {
public:
    TDSPMultiFilter();
    ~TDSPMultiFilter() override;

    // Selects the member of the nearest type index (halves to the even neighbour), Value clamped
    // to 0..50. An unchanged (or NaN) Value does nothing: no rebuild, no clear.
    void SetType(double Value);

    // The current member; null only after a failed exchange.
    TDSPFilter* Filter() const { return Member.get(); }

    void Process() override;
    // The member's state guard (TDSPFilter::GuardState), for callers that run Process sample by
    // sample: once per block. Audio thread.
    bool GuardState() noexcept { return Member && Member->GuardState(); }
    void ProcessBlock(double* Buffer) noexcept override;
    // Samples From .. To - 1 of Buffer in place, as ProcessValue one by one would take them (the
    // member's settings as they stand, no glide). Audio thread.
    void ProcessRange(double* Buffer, int From, int To) noexcept;
    // True when the next ProcessBlock glides: the member's settings moved since the last block.
    bool Gliding() const noexcept;
    // For callers that run the member's block themselves (the biquad group): the member runs its
    // present settings over this block, so the next glide starts from them.
    void HoldSettings() noexcept;
    void ProcessBuffer() noexcept override;
    void SetUseBuffers(bool Value) override;
    void SetRateInfo(TDSPRateInfo* Info) override;
    void Clear() override;
    // Re-attaches the member to this slot's rate record, which clears its state.
    void UpdateCoefficients() override;

    // Display name of a type index ("BW LP" .. "LPLow4"); empty outside 0..50.
    static std::string_view TypeName(int Index);
    // A fresh member of the given type index, not yet attached (any other index gives type 0).
    static std::unique_ptr<TDSPFilter> CreateFilter(int Index);

    // Keeps a fresh, attached member of every type ready for exchanges on the audio thread and
    // frees the members those exchanges put aside. Off the audio thread; may run while a block
    // exchanges (the pool is lock-free) but not beside a rate or buffer change of the slot. A
    // slot that never had Upkeep called makes its members on demand.
    void Upkeep();
    std::size_t StandbyCount() const { return Standby.Count(); }

    double TypeValue = 0.0;         // requested type, 0..50
    std::int32_t TypeIndex = 0;     // nearest integer to TypeValue
    std::atomic<bool> Ready{false}; // false while the member is being exchanged

private:
    void ExchangeMember();
    // The block in glide steps (dsp/SettingGlide.h), the settings moving from the held ones to the
    // member's present ones.
    void GlideBlock(double* Buffer) noexcept;
    // Forgets the held settings: the next block takes the member's at once.
    void DropHeldSettings() noexcept;
    void Attach(TDSPFilter& member);
    // A fresh attached member of TypeIndex: a ready one on the audio thread, else a new one.
    std::unique_ptr<TDSPFilter> FreshMember();
    // Frees Member (of type Type) now, or on the audio thread gives it back to the pool.
    void Retire(std::unique_ptr<TDSPFilter> Member, int Type);
    // The ready members were attached to a record or buffer setting that no longer holds.
    void DropStandby();

    std::unique_ptr<TDSPFilter> Member;
    std::int32_t MemberType = 0; // the type index Member was made for
    // The settings the member ran the last block with; NaN when there is none to glide from.
    double HeldCutoff = kNoSetting, HeldResonance = kNoSetting, HeldBandwidth = kNoSetting;
    static constexpr double kNoSetting = std::numeric_limits<double>::quiet_NaN();
    TStandbyPool<TDSPFilter, kFilterTypeCount> Standby;
};

} // namespace brindle
