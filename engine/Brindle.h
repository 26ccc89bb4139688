#pragma once
// The concrete effect: its identity (names, vendor, version, unique ID, parameter count, editor
// size) on top of the engine, and its parts of the stored state: the sub-preset groups, the
// engine block with the tuner values, the fix-ups of programs from older versions and the
// factory bank the library carries.

#include "engine/OrvaneSynthBase.h"

namespace brindle {

inline constexpr const char* kBrindleName = "Brindle V 1.01";
inline constexpr const char* kBrindleVendor = "Zentrope";
inline constexpr int kBrindleEditorWidth = 772;
inline constexpr int kBrindleEditorHeight = 314;

class TBrindle : public TOrvaneSynthBase {
public:
    TBrindle();
    ~TBrindle() override;

    const char* ClassName() const override { return "TBrindle"; }
    // Answers the snapshot request of the `brindle` command. User-interface thread.
    std::intptr_t vendorSpecific(std::int32_t Index, std::intptr_t Value, void* Ptr,
                                 float Opt) override;

protected:
    void RegisterSubPresetGroups() override;
    void WriteEngineBlock(TByteWriter& Stream) const override;
    std::function<void()> ReadEngineBlock(TByteReader& Stream) override;
    void ProgramLoaded(int Index, int Version) override;
    std::span<const std::uint8_t> FactoryBank() const override;
};

} // namespace brindle
