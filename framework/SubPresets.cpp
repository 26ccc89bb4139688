/*
 * Keeps the plugin's sub-preset groups, each a list of parameter indices (Members) and a list of
 * named rows of normalised values (Presets), and moves rows between the parameters, files, a
 * per-group clipboard file and a nested binary block. Every row enters a list through StoreRecord,
 * which either overwrites the row of the same name or appends, keeps stored values within 0..1 and
 * fills missing ones from the current parameters. Applying goes through Plugin.SetParamNormalized
 * value by value. The binary forms nest: a block holds group records and a group record holds
 * sub-preset records, each opened by its own magic string and a version, and the readers stop at
 * the first inner record that does not parse. Members should be added with AddGroupParam before
 * rows are stored, since StoreRecord sizes each row to the member list at that moment.
 */
#include "framework/SubPresets.h"

#include "framework/BasePlugin.h"
#include "framework/FileIO.h"
#include "framework/Folders.h"
#include "framework/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace brindle {

namespace {

constexpr const char* kRecordMagic = "sPsT";
constexpr const char* kGroupMagic = "SpGp";
constexpr const char* kBlockMagic = "SuBpRe";
constexpr const char* kClipboardName = "copydata.dtx";

// Trims blanks, then cuts to kSubPresetNameLength characters; shorter names pass unchanged and a
// name of only blanks becomes empty.
std::string StoredName(std::string_view name) {
    std::string trimmed(TrimBlanks(name));
    if (trimmed.size() > kSubPresetNameLength)
        trimmed.resize(kSubPresetNameLength);
    return trimmed;
}

// Writes a file safely; a failure is shown to the user. Answers whether it was written.
bool SaveShowingErrors(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Only TFileError is caught and shown; any other exception leaves this function.
    try {
        WriteFileAtomically(path, bytes);
        return true;
    } catch (const TFileError& error) {
        UserInterface().ShowMessage(error.what());
        return false;
    }
}

// The file's bytes, or nothing (after showing why) when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadShowingErrors(const std::string& path) {
    try {
        // As with saving, only TFileError is turned into a shown message and an empty result.
        return ReadFileBytes(path);
    } catch (const TFileError& error) {
        UserInterface().ShowMessage(error.what());
        return std::nullopt;
    }
}

} // namespace

std::string SafeFileName(std::string_view Name) {
    std::string out(Name);
    for (char& c : out)
        if (std::string_view("?\\/:*\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return out;
}

// No check for an ID already in the list; FindGroup returns the first match, so a later group with
// the same ID is never found by ID.
void TSubPresetGroups::AddSubPresetGroup(std::int32_t ID, std::string Name) {
    TSubPresetGroup group;
    group.GroupID = ID;
    group.GroupName = std::move(Name);
    List.push_back(std::move(group));
}

// An unknown ID is ignored; the order of calls fixes each member's index, which is the index of
// its value in every row.
void TSubPresetGroups::AddGroupParam(std::int32_t ID, int Param) {
    if (TSubPresetGroup* group = FindGroup(ID))
        group->Members.push_back(std::int16_t(Param));
}

// Linear search returning the first group with this ID, or null when none has it.
TSubPresetGroup* TSubPresetGroups::FindGroup(std::int32_t ID) {
    for (TSubPresetGroup& group : List)
        if (group.GroupID == ID)
            return &group;
    return nullptr;
}

const TSubPresetGroup* TSubPresetGroups::FindGroup(std::int32_t ID) const {
    // The search changes nothing, so the const overload reuses the other one.
    return const_cast<TSubPresetGroups*>(this)->FindGroup(ID);
}

float TSubPresetGroups::CurrentValue(int Param) const {
    return Plugin.GetParamNormalized(Param);
}

// A row outside the list is ignored; CurrentName takes the row's name before any value is set.
void TSubPresetGroups::ApplySubPreset(std::int32_t ID, int Row) {
    TSubPresetGroup* group = FindGroup(ID);
    if (!group || Row < 0 || Row >= int(group->Presets.size()))
        return;
    const TSubPreset& preset = group->Presets[std::size_t(Row)];
    group->CurrentName = preset.Name;
    // Value by value through the host's own path: never waits for a block.
    const std::size_t count = std::min(group->Members.size(), preset.Values.size());
    for (std::size_t i = 0; i < count; ++i)
        Plugin.SetParamNormalized(group->Members[i], preset.Values[i]);
}

// Answers -1 when the prompt is cancelled or the answer is blank, otherwise the row written; a
// name already in the list, ignoring case and surrounding blanks, overwrites that row.
int TSubPresetGroups::StoreSubPreset(std::int32_t ID) {
    TSubPresetGroup* group = FindGroup(ID);
    if (!group)
        return -1;
    const auto answer =
        UserInterface().PromptText("Save Sub Preset", "Name...", group->CurrentName);
    if (!answer || TrimBlanks(*answer).empty())
        return -1;
    TSubPresetRecord record;
    record.Group = ID;
    record.Name = *answer;
    for (std::int16_t member : group->Members)
        record.Values.push_back(CurrentValue(member));
    return StoreRecord(*group, record, true);
}

// Same as storing from the parameters but with values given by the caller; always matches by name.
int TSubPresetGroups::PutSubPreset(std::int32_t ID, const TSubPresetRecord& Record) {
    TSubPresetGroup* group = FindGroup(ID);
    return group ? StoreRecord(*group, Record, true) : -1;
}

int TSubPresetGroups::StoreRecord(TSubPresetGroup& Group, const TSubPresetRecord& Record,
                                  bool MatchName) {
    // A row equal to the list size stands for "append" until a name match replaces it.
    std::size_t row = Group.Presets.size();
    if (MatchName) {
        // "  Lead " and "lead" give the same key, so they match.
        const std::string key = LowerCase(TrimBlanks(Record.Name));
        for (std::size_t i = 0; i < Group.Presets.size(); ++i)
            if (LowerCase(TrimBlanks(Group.Presets[i].Name)) == key) {
                row = i;
                break;
            }
    }
    if (row == Group.Presets.size())
        Group.Presets.emplace_back();
    TSubPreset& preset = Group.Presets[row];
    preset.Name = StoredName(Record.Name);
    preset.Values.resize(Group.Members.size());
    // Worked case: 4 members and stored values {1.3, -0.2} give 1.0, 0.0, then the current values
    // of members 2 and 3; a NaN fails the >= test and becomes 0.
    for (std::size_t i = 0; i < Group.Members.size(); ++i) {
        const float stored = i < Record.Values.size() ? Record.Values[i] : 0.0f;
        // Values missing from the record come from the parameters' current values; stored ones
        // are kept within 0..1 like every normalised value.
        preset.Values[i] = i < Record.Values.size()
                               ? (stored >= 0.0f ? std::min(stored, 1.0f) : 0.0f)
                               : CurrentValue(Group.Members[i]);
    }
    // The index of the overwritten row, or of the new last row.
    return int(row);
}

std::string TSubPresetGroups::ClipboardPath(std::int32_t ID) const {
    const TSubPresetGroup* group = FindGroup(ID);
    // Plain string concatenation with no separator added; an unknown ID gives an empty path, which
    // ClipboardExists then tests.
    return group ? SubPresetFolder(group->GroupName) + kClipboardName : std::string();
}

bool TSubPresetGroups::ClipboardExists(std::int32_t ID) const {
    return FileExists(ClipboardPath(ID));
}

// Clipboard layout: version, member count, then one float per member, holding the parameters'
// current values rather than any stored row.
bool TSubPresetGroups::CopySubPreset(std::int32_t ID) {
    const TSubPresetGroup* group = FindGroup(ID);
    if (!group)
        return false;
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.I32(kSubPresetVersion);
    out.I32(std::int32_t(group->Members.size()));
    for (std::int16_t member : group->Members)
        out.F32(CurrentValue(member));
    return SaveShowingErrors(ClipboardPath(ID), bytes);
}

void TSubPresetGroups::PasteSubPreset(std::int32_t ID) {
    // The existence test runs first, so a missing clipboard file is silently skipped; a read
    // failure is swallowed too.
    if (!FindGroup(ID) || !ClipboardExists(ID))
        return;
    try {
        PasteSubPresetData(ID, ReadFileBytes(ClipboardPath(ID)));
    } catch (const TFileError&) {
        // clipboard data that cannot be read is ignored like foreign data
    }
}

void TSubPresetGroups::PasteSubPresetData(std::int32_t ID, std::span<const std::uint8_t> Data) {
    const TSubPresetGroup* group = FindGroup(ID);
    if (!group)
        return;
    TByteReader in(Data);
    std::int32_t version = 0, count = 0;
    // Rejected unless the version matches, the count equals the member count and enough bytes
    // follow: 8 members need 32 bytes after the two integers. A negative count never equals the
    // member count.
    if (!in.I32(version) || !in.I32(count) || version != kSubPresetVersion ||
        count != std::int32_t(group->Members.size()) || in.Remaining() < std::size_t(count) * 4)
        return;
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& value : values)
        in.F32(value);
    // Pasted values go straight to the parameters without clamping; no row is stored and
    // CurrentName stays as it was.
    for (std::size_t i = 0; i < values.size(); ++i)
        Plugin.SetParamNormalized(group->Members[i], values[i]);
}

void TSubPresetGroups::ClearGroup(std::int32_t ID) {
    // Only the rows go; members and CurrentName stay.
    if (TSubPresetGroup* group = FindGroup(ID))
        group->Presets.clear();
}

void TSubPresetGroups::ClearAllGroups() {
    for (TSubPresetGroup& group : List)
        group.Presets.clear();
}

// Record layout: magic, 16-bit version, 16-bit group ID, short string name, 32-bit value count,
// then the floats. The version is read but not checked.
std::optional<TSubPresetRecord> TSubPresetGroups::ParseRecord(TByteReader& Stream) {
    const std::size_t start = Stream.Position();
    if (!Stream.Expect(kRecordMagic))
        return std::nullopt;
    TSubPresetRecord record;
    std::uint16_t version = 0, group = 0;
    std::int32_t count = 0;
    if (!Stream.U16(version) || !Stream.U16(group) || !Stream.ShortString(record.Name) ||
        !Stream.I32(count)) {
        // A header cut short rewinds to where the record began, so the caller sees the stream as
        // before the record.
        Stream.Seek(start);
        return std::nullopt;
    }
    record.Group = group;
    // Only as many values as the data holds; a record cut short keeps what was read.
    const std::size_t available = Stream.Remaining() / 4;
    // A zero or negative count gives no values. With a count of 10 and 26 bytes left, available is
    // 6: six values are read and the 2 spare bytes are ignored.
    const std::size_t n = count > 0 ? std::min<std::size_t>(std::size_t(count), available) : 0;
    record.Values.resize(n);
    for (float& value : record.Values)
        Stream.F32(value);
    if (count > 0 && std::size_t(count) > available)
        Stream.Seek(Stream.Size());
    return record;
}

int TSubPresetGroups::ReadSubPresetRecord(TByteReader& Stream, std::int32_t ID, bool MatchName,
                                          bool CheckGroup) {
    TSubPresetGroup* group = FindGroup(ID);
    // The record is parsed even when the group is unknown, so the stream advances in both cases.
    const std::optional<TSubPresetRecord> record = ParseRecord(Stream);
    if (!record || !group)
        return -1;
    // The stored 16-bit group ID is compared with the requested ID only when CheckGroup is set;
    // otherwise a record for another group is taken in as well.
    if (CheckGroup && record->Group != ID) {
        UserInterface().ShowMessage("That sub-preset file is not for this sub-preset group.");
        return -1;
    }
    return StoreRecord(*group, *record, MatchName);
}

namespace {

// A group record as stored: its group ID and records.
bool ParseGroup(TByteReader& stream, std::int32_t& groupID,
                std::vector<TSubPresetRecord>& records) {
    // Group layout: magic, 16-bit version (read, not checked), 16-bit group ID, 32-bit record
    // count, then the records; a cut-short list still answers true with the records read so far.
    if (!stream.Expect(kGroupMagic))
        return false;
    std::uint16_t version = 0, group = 0;
    std::int32_t count = 0;
    if (!stream.U16(version) || !stream.U16(group) || !stream.I32(count))
        return false;
    groupID = group;
    for (std::int32_t i = 0; i < count; ++i) {
        std::optional<TSubPresetRecord> record = TSubPresetGroups::ParseRecord(stream);
        if (!record)
            break; // the next record would be read at the same place: the list ends here
        records.push_back(std::move(*record));
    }
    return true;
}

} // namespace

void TSubPresetGroups::ReadGroupRecord(TByteReader& Stream, std::int32_t ID, bool ClearFirst,
                                       bool CheckGroup) {
    std::int32_t stored = 0;
    std::vector<TSubPresetRecord> records;
    if (!ParseGroup(Stream, stored, records))
        return;
    // An ID of -1 takes the group named in the data and skips the check.
    if (CheckGroup && ID != -1 && ID != stored) {
        UserInterface().ShowMessage("The sub-preset bank is not for this sub-preset group.");
        return;
    }
    TSubPresetGroup* target = FindGroup(ID == -1 ? stored : ID);
    if (!target)
        return; // a group this instance does not have: read and dropped
    if (ClearFirst)
        target->Presets.clear();
    // Records are appended without name matching, so loading the same bank twice without clearing
    // doubles its rows.
    for (const TSubPresetRecord& record : records)
        StoreRecord(*target, record, false);
}

void TSubPresetGroups::WriteSubPresetRecord(TByteWriter& Stream, std::int32_t ID, int Row) const {
    const TSubPresetGroup* group = FindGroup(ID);
    // A row outside the list writes nothing at all.
    if (!group || Row < 0 || Row >= int(group->Presets.size()))
        return;
    const TSubPreset& preset = group->Presets[std::size_t(Row)];
    Stream.Raw(kRecordMagic);
    Stream.I16(kSubPresetVersion);
    // The ID is written as 16 bits and the name trimmed, mirroring what ParseRecord reads back.
    Stream.U16(std::uint16_t(ID));
    Stream.ShortString(TrimBlanks(preset.Name));
    Stream.I32(std::int32_t(preset.Values.size()));
    for (float value : preset.Values)
        Stream.F32(value);
}

void TSubPresetGroups::WriteGroupRecord(TByteWriter& Stream, std::int32_t ID) const {
    const TSubPresetGroup* group = FindGroup(ID);
    if (!group)
        return;
    Stream.Raw(kGroupMagic);
    Stream.I16(kSubPresetVersion);
    Stream.U16(std::uint16_t(ID));
    // The count is the number of rows, each then written as a full sub-preset record.
    Stream.I32(std::int32_t(group->Presets.size()));
    for (std::size_t row = 0; row < group->Presets.size(); ++row)
        WriteSubPresetRecord(Stream, ID, int(row));
}

void TSubPresetGroups::WriteSubPresetBlock(TByteWriter& Stream) const {
    Stream.Raw(kBlockMagic);
    Stream.I16(kSubPresetVersion);
    // The group count is written as 16 bits, followed by each group's record looked up by its ID.
    Stream.U16(std::uint16_t(List.size()));
    for (const TSubPresetGroup& group : List)
        WriteGroupRecord(Stream, group.GroupID);
}

bool TSubPresetGroups::ParseSubPresetBlock(TByteReader& Stream, TSubPresetBlock& Block) {
    if (!Stream.Expect(kBlockMagic))
        return false;
    std::uint16_t version = 0, count = 0;
    // Once the magic is found the answer is true, even when the header is cut short and no group
    // is read; groups are appended to Block, not replacing what it held.
    if (!Stream.U16(version) || !Stream.U16(count))
        return true;
    for (int i = 0; i < count; ++i) {
        std::int32_t group = 0;
        std::vector<TSubPresetRecord> records;
        if (!ParseGroup(Stream, group, records))
            break;
        Block.Groups.emplace_back(group, std::move(records));
    }
    return true;
}

void TSubPresetGroups::ApplySubPresetBlock(const TSubPresetBlock& Block) {
    // Each group named in the block has its rows replaced wholesale; groups the block does not
    // name keep theirs, and unknown IDs are skipped.
    for (const auto& [id, records] : Block.Groups) {
        TSubPresetGroup* group = FindGroup(id);
        if (!group)
            continue;
        group->Presets.clear();
        for (const TSubPresetRecord& record : records)
            StoreRecord(*group, record, false);
    }
}

int TSubPresetGroups::LoadSubPresetFile(const std::string& Path, std::int32_t ID, bool KeepInList) {
    const auto bytes = ReadShowingErrors(Path);
    TSubPresetGroup* group = FindGroup(ID);
    if (!bytes || !group)
        return -1;
    const std::size_t before = group->Presets.size();
    TByteReader in(*bytes);
    // The lists belong to the user-interface and host threads; only applying values locks.
    const int row = ReadSubPresetRecord(in, ID, true, true);
    if (row < 0)
        return -1;
    ApplySubPreset(ID, row);
    // "Pick Sub-Preset" applies a file without keeping it: a row it appended goes again.
    if (!KeepInList && group->Presets.size() > before) {
        group->Presets.erase(group->Presets.begin() + row);
        return -1;
    }
    return row;
}

bool TSubPresetGroups::SaveSubPresetFile(const std::string& Path, std::int32_t ID, int Row) const {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    // An unknown group or a row outside the list writes no bytes, so the saved file is empty.
    WriteSubPresetRecord(out, ID, Row);
    return SaveShowingErrors(Path, bytes);
}

void TSubPresetGroups::LoadGroupFile(const std::string& Path, std::int32_t ID, bool ClearFirst) {
    const auto bytes = ReadShowingErrors(Path);
    if (!bytes)
        return;
    TByteReader in(*bytes);
    // The bank's group must match ID; a bank for another group is refused with a message.
    ReadGroupRecord(in, ID, ClearFirst, true);
}

bool TSubPresetGroups::SaveGroupFile(const std::string& Path, std::int32_t ID) const {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    // An unknown group writes no bytes, so the saved file is empty.
    WriteGroupRecord(out, ID);
    return SaveShowingErrors(Path, bytes);
}

} // namespace brindle
