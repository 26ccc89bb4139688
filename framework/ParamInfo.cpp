/*
 * Fills parameter descriptors and shares them between instances. The Set functions store each
 * range and a default normalized into 0..1. TParamsInfoManager keeps one reference-counted entry
 * of descriptors per key, every access under one mutex. An instance acquires its key's entry,
 * fills it once through RegisterOnce and releases it; the last release removes the entry.
 * Acquiring with a different count resizes the entry and clears Registered, so the next
 * RegisterOnce fills it again.
 */
#include "framework/ParamInfo.h"

#include <algorithm>
#include <cmath>

namespace brindle {

// Ties go to even: 2.5 gives 2, 3.5 gives 4. For -2.5 the floor is -3 with fraction 0.5, and -3 is
// odd, so it gives -2. NaN and infinities return unchanged.
double RoundHalfEven(double x) {
    if (!std::isfinite(x))
        return x;
    const double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction < 0.5)
        return whole;
    if (fraction > 0.5)
        return whole + 1.0;
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

float NormalizeReal(double r, float min, float max) {
    // Traces: range -1..1 with r = 0.5 gives 0.75, and r = 5 clamps to 1. NaN or an empty range
    // gives 0.
    const double range = double(max) - double(min);
    if (std::isnan(r) || range == 0.0)
        return 0.0f;
    const double v = (r - min) / range;
    return float(std::clamp(v, 0.0, 1.0));
}

namespace {

void FillInfo(TParamInfo& info, std::int16_t kind, std::string_view name, int intMin, int intMax,
              float min, float max, float step, double def, std::string_view description) {
    info.Kind = kind;
    info.Name.Set(name);
    info.IntMin = intMin;
    info.IntMax = intMax;
    info.Min = min;
    info.Max = max;
    info.Step = step;
    // Default is stored normalized: 64 on 0..127 becomes about 0.504.
    info.Default = NormalizeReal(def, min, max);
    info.Description.Set(description);
}

} // namespace

void SetParamInfo(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                  int Min, int Max, std::string_view Description) {
    // The integer range doubles as the real range, with step 1.
    FillInfo(Info, Kind, Name, Min, Max, float(Min), float(Max), 1.0f, Default, Description);
}

void SetParamInfoStep(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                      int Min, int Max, float Step, std::string_view Description) {
    FillInfo(Info, Kind, Name, Min, Max, float(Min), float(Max), Step, Default, Description);
}

void SetParamInfoReal(TParamInfo& Info, std::int16_t Kind, std::string_view Name, double Default,
                      int IntMin, int IntMax, float Min, float Max, float Step,
                      std::string_view Description) {
    FillInfo(Info, Kind, Name, IntMin, IntMax, Min, Max, Step, Default, Description);
}

TParamsInfoManager& TParamsInfoManager::Instance() {
    // Created on first use and kept until the library unloads, past every instance.
    static TParamsInfoManager manager;
    return manager;
}

TParamsInfoManager::TEntry* TParamsInfoManager::FindLocked(std::string_view Key) const {
    for (const auto& entry : Entries)
        if (entry->Key == Key)
            return entry.get();
    return nullptr;
}

TParamsInfoManager::TEntry* TParamsInfoManager::Acquire(std::string_view Key, int Count,
                                                        bool FirstAcquisition) {
    // Keys are cut to kParamsInfoKeyLength before lookup and storage, so keys that differ only
    // beyond it share one entry. A negative Count counts as 0.
    const std::string_view key = Key.substr(0, kParamsInfoKeyLength);
    const std::size_t count = std::size_t(std::max(Count, 0));
    std::lock_guard guard(Mutex);
    TEntry* entry = FindLocked(key);
    if (!entry) {
        // A new entry starts with one reference whatever FirstAcquisition says, and Registered
        // stays false until RegisterOnce.
        auto fresh = std::make_unique<TEntry>();
        fresh->Key = std::string(key);
        fresh->RefCount = 1;
        fresh->Count = std::int32_t(count);
        fresh->Infos.resize(count);
        entry = fresh.get();
        Entries.push_back(std::move(fresh));
        return entry;
    }
    if (entry->Infos.size() != count) {
        entry->Infos.resize(count);
        entry->Count = std::int32_t(count);
        entry->Registered = false; // a different layout: the next registration fills it anew
    }
    // With FirstAcquisition false the call only looks up, and maybe resizes, without adding a
    // reference.
    if (FirstAcquisition)
        ++entry->RefCount;
    return entry;
}

void TParamsInfoManager::Release(TEntry* Entry) {
    if (!Entry)
        return;
    std::lock_guard guard(Mutex);
    const auto found = std::find_if(Entries.begin(), Entries.end(),
                                    [Entry](const auto& entry) { return entry.get() == Entry; });
    // A null or unknown pointer is ignored.
    if (found == Entries.end())
        return;
    // The entry is destroyed here, and the caller's pointer must not be used afterwards.
    if (--(*found)->RefCount <= 0)
        Entries.erase(found);
}

void TParamsInfoManager::RegisterOnce(TEntry* Entry, const std::function<void()>& Register) {
    std::lock_guard guard(Mutex);
    if (!Entry || Entry->Registered)
        return;
    // Register runs while the mutex is held; calling back into the manager from it would deadlock,
    // since std::mutex is not recursive.
    Register();
    Entry->Registered = true;
}

int TParamsInfoManager::RefCount(std::string_view Key) const {
    std::lock_guard guard(Mutex);
    const TEntry* entry = FindLocked(Key);
    // -1 means no entry has that key.
    return entry ? entry->RefCount : -1;
}

int TParamsInfoManager::DescriptorCount(std::string_view Key) const {
    std::lock_guard guard(Mutex);
    const TEntry* entry = FindLocked(Key);
    return entry ? entry->Count : -1;
}

int TParamsInfoManager::EntryCount() const {
    std::lock_guard guard(Mutex);
    return int(Entries.size());
}

} // namespace brindle
