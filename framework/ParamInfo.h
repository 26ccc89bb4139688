#pragma once
// Parameter descriptors, per-instance parameter slots, programs, and the process-wide store that
// lets every instance of one plug-in class share a single descriptor array.

#include "dsp/Rounding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Text of bounded length stored inline. Descriptors are shared by all instances and read from
// host threads while another instance re-registers them, so they never reallocate.
template <std::size_t N> class TShortString {
public:
    void Set(std::string_view text) {
        Length = text.size() < N ? text.size() : N;
        text.copy(Chars.data(), Length);
    }
    std::string_view View() const { return {Chars.data(), Length}; }

private:
    std::array<char, N> Chars{};
    std::size_t Length = 0;
};

// Longest texts a descriptor keeps; longer registrations are cut.
inline constexpr std::size_t kParamNameLength = 24;
inline constexpr std::size_t kParamDescriptionLength = 96;
inline constexpr std::size_t kParamCaptionLength = 32;
inline constexpr std::size_t kParamsInfoKeyLength = 128;

// Descriptor of one parameter, shared by every instance of the plug-in class.
struct TParamInfo {
    std::int16_t Kind = 0; // display kind
    std::int32_t IntMin = 0;
    std::int32_t IntMax = 0;
    float Min = 0.0f; // real value = Min + normalised * (Max - Min)
    float Max = 0.0f;
    float Step = 1.0f;    // editor step in real units
    float Default = 0.0f; // normalised
    TShortString<kParamNameLength> Name;
    TShortString<kParamDescriptionLength> Description;
    bool NotInProgram = false; // value lives in the instance slot, not in the programs
    // Placement of the parameter's editor control; -1 when it has none.
    std::int32_t ControlType = -1;
    std::int32_t Panel = -1;
    std::int32_t X = -1;
    std::int32_t Y = -1;
    TShortString<kParamCaptionLength> Caption;
    std::uint32_t Style = 0;
};

// Integer range: IntMin/IntMax and Min/Max from the same integers, step 1.
void SetParamInfo(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                  int Min, int Max, std::string_view Description);
// Integer range with an editor step of its own.
void SetParamInfoStep(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                      int Min, int Max, float Step, std::string_view Description);
// Separate integer range and real range.
void SetParamInfoReal(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                      int IntMin, int IntMax, float Min, float Max, float Step,
                      std::string_view Description);

// Per-instance data of one parameter.
struct TParamSlot {
    float Value = 0.0f; // normalised; live value of a NotInProgram parameter
    // Controller shown as driving this parameter, -1 when none.
    std::int16_t CCNumber = -1;
    std::int16_t RPNNumber = -1;
    std::int16_t NRPNNumber = -1;
};

// A program: a name and one normalised value per parameter.
struct TDSPPluginProgram {
    std::string Name;
    std::vector<float> Values;
};
using TDSPPluginPrograms = std::vector<TDSPPluginProgram>;

// Normalised value from a real one: (r - min) / (max - min), kept in 0..1; NaN and an empty range
// give 0.
float NormalizeReal(double r, float min, float max);

// Process-wide store of descriptor arrays, one entry per plug-in class key. Entries are
// reference counted by the instances that acquired them; the last release frees the array.
class TParamsInfoManager {
public:
    struct TEntry {
        std::string Key;
        std::int32_t RefCount = 0;
        std::int32_t Count = 0;
        std::vector<TParamInfo> Infos;
        bool Registered = false; // the descriptors were filled by RegisterOnce
    };

    static TParamsInfoManager& Instance();

    // The entry for Key sized to Count descriptors, created with reference count 1 when absent,
    // resized when its count differs. A present entry's count is raised only when
    // FirstAcquisition is set. The entry's address stays valid until its last release.
    TEntry* Acquire(std::string_view Key, int Count, bool FirstAcquisition);
    // Lowers the entry's reference count; at 0 the entry and its descriptors are freed.
    void Release(TEntry* Entry);
    // Runs Register on Entry's first call only, under the store's lock; a concurrent caller
    // waits until the descriptors are complete.
    void RegisterOnce(TEntry* Entry, const std::function<void()>& Register);

    // Inspection: reference count and descriptor count of Key's entry, or -1 when absent.
    int RefCount(std::string_view Key) const;
    int DescriptorCount(std::string_view Key) const;
    int EntryCount() const;

private:
    TEntry* FindLocked(std::string_view Key) const;

    mutable std::mutex Mutex;
    std::vector<std::unique_ptr<TEntry>> Entries;
};

} // namespace brindle
