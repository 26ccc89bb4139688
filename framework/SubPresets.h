#pragma once
// Sub-presets: named snapshots of the values of one group of parameters (typically one effect
// of the rack). The engine defines the groups; each group keeps a list in memory that travels
// with the bank chunk, is saved to and loaded from .spi (one sub-preset) and .spf (a group's
// list) files, and is copied between instances through the group's clipboard file.
//
// Stored forms (little-endian; a short string is a 16-bit count n = length + 1, a length byte
// and the characters):
//   record  "sPsT", version u16 (28), group u16, name short string, count i32, count floats
//   group   "SpGp", version u16 (28), group u16, count i32, count records
//   block   "SuBpRe", version u16 (28), group count u16, one group record per group
//   clipboard file "copydata.dtx": version i32 (28), count i32, count floats

#include "framework/ByteStream.h"
#include "framework/MenuItem.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

class TDSPBasePlugin;

inline constexpr std::int16_t kSubPresetVersion = 28;
inline constexpr std::size_t kSubPresetNameLength = 36;

struct TSubPreset {
    std::string Name;
    std::vector<float> Values; // normalised, one per member of the group
};

struct TSubPresetGroup {
    std::int32_t GroupID = 0;
    std::string GroupName;
    std::vector<std::int16_t> Members; // parameter indices; their order is the values' order
    std::vector<TSubPreset> Presets;
    std::string CurrentName; // the sub-preset applied last
};

// A sub-preset record as read, before it is put into a group.
struct TSubPresetRecord {
    std::int32_t Group = 0;
    std::string Name;
    std::vector<float> Values; // as many as the record holds
};

// The sub-preset block of a bank chunk as read: the lists of the groups it holds.
struct TSubPresetBlock {
    std::vector<std::pair<std::int32_t, std::vector<TSubPresetRecord>>> Groups;
};

class TSubPresetGroups {
public:
    explicit TSubPresetGroups(TDSPBasePlugin& Owner) : Plugin(Owner) {}

    void AddSubPresetGroup(std::int32_t ID, std::string Name);
    void AddGroupParam(std::int32_t ID, int Param);
    TSubPresetGroup* FindGroup(std::int32_t ID);
    const TSubPresetGroup* FindGroup(std::int32_t ID) const;
    const std::vector<TSubPresetGroup>& Groups() const { return List; }

    // Writes sub-preset Row's values into the group's parameters (under the owner's lock).
    void ApplySubPreset(std::int32_t ID, int Row);
    // Asks for a name ("Save Sub Preset") and stores the members' current values under it,
    // overwriting a sub-preset of the same name in any letter case. Answers the row or -1.
    int StoreSubPreset(std::int32_t ID);
    // Writes the members' current values to the group's clipboard file; false when it could
    // not be written (the reason is shown).
    bool CopySubPreset(std::int32_t ID);
    // Sets the members from the clipboard file when it exists, is version 28 and holds exactly
    // one value per member; otherwise nothing.
    void PasteSubPreset(std::int32_t ID);
    // The reading half of PasteSubPreset: Data as the clipboard file holds it.
    void PasteSubPresetData(std::int32_t ID, std::span<const std::uint8_t> Data);
    bool ClipboardExists(std::int32_t ID) const;
    std::string ClipboardPath(std::int32_t ID) const;
    void ClearGroup(std::int32_t ID);
    void ClearAllGroups();

    // Puts a record into group ID, overwriting the sub-preset of the same name in any letter
    // case; values the record lacks come from the members' current values. Answers the row.
    int PutSubPreset(std::int32_t ID, const TSubPresetRecord& Record);
    // Reads one record into group ID: overwrites the sub-preset of the same name when
    // MatchName, else appends; CheckGroup rejects a record of another group with a message.
    // Answers the row or -1.
    int ReadSubPresetRecord(TByteReader& Stream, std::int32_t ID, bool MatchName, bool CheckGroup);
    // Reads one group record into group ID (-1: the group named in the record).
    void ReadGroupRecord(TByteReader& Stream, std::int32_t ID, bool ClearFirst, bool CheckGroup);
    void WriteSubPresetRecord(TByteWriter& Stream, std::int32_t ID, int Row) const;
    void WriteGroupRecord(TByteWriter& Stream, std::int32_t ID) const;
    void WriteSubPresetBlock(TByteWriter& Stream) const;

    // The chunk block in two steps: parse (no change) and apply (replaces the list of every
    // group the block holds; other groups keep theirs). Parse answers false when the block
    // does not start with "SuBpRe" (the position is then unchanged).
    static bool ParseSubPresetBlock(TByteReader& Stream, TSubPresetBlock& Block);
    void ApplySubPresetBlock(const TSubPresetBlock& Block);

    // Files: .spi (one record) and .spf (one group record). Loading answers the row or -1;
    // failures to read or write are shown through the user-interface service.
    int LoadSubPresetFile(const std::string& Path, std::int32_t ID, bool KeepInList);
    bool SaveSubPresetFile(const std::string& Path, std::int32_t ID, int Row) const;
    void LoadGroupFile(const std::string& Path, std::int32_t ID, bool ClearFirst);
    bool SaveGroupFile(const std::string& Path, std::int32_t ID) const;

    // The menu of a group's "Preset" button (SubPresetMenu.cpp), built anew at each opening:
    // the group's sub-presets, then the commands that pick, copy, paste, save and load them.
    void BuildGroupMenu(std::int32_t ID, TMenuItem& Menu);

    // A record as stored; nothing when the magic is wrong (the position is then unchanged) or
    // the data ends inside the record header.
    static std::optional<TSubPresetRecord> ParseRecord(TByteReader& Stream);

private:
    // Puts a parsed record into Group (overwriting by name when MatchName); answers the row.
    int StoreRecord(TSubPresetGroup& Group, const TSubPresetRecord& Record, bool MatchName);
    float CurrentValue(int Param) const;

    TDSPBasePlugin& Plugin;
    std::vector<TSubPresetGroup> List;
};

// A file name made from a sub-preset or group name: ? \ / : * " < > | become '_'.
std::string SafeFileName(std::string_view Name);

} // namespace brindle
