/*
 * Reads VST bank (.fxb) and preset (.fxp) files into a TFxFile, hands their content to a VST 2.x
 * host through its dispatcher, and writes the plug-in's chunks back out in the same big-endian
 * container. ReadFxFile only parses and checks bytes; LoadFxFile then needs the loaded plug-in and
 * compares the file's ID with the plug-in's unique ID before setting anything. Saving goes through
 * ContainerBytes, which asks the plug-in for its chunk and lays the header around it, and
 * WriteWhole, which turns file errors into THostError.
 */
#include "tools/brindle/PresetContainers.h"

#include "tools/brindle/Suggestions.h"

#include "framework/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace brindle::cli {

namespace {

// Both headers start with magic, byte size, kind, format version, plug-in ID, plug-in version and
// count (offsets 0..27); a bank then has 128 reserved bytes and its chunk size at 156, a preset a
// 28-byte name and its chunk size at 56. Plain program records hold their parameter count at 24,
// their name at 28 and their values from 56 on.
constexpr std::size_t kBankHeader = 160;   // through the chunk size field
constexpr std::size_t kPresetHeader = 60;  // through the chunk size field
constexpr std::size_t kProgramRecord = 56; // plain program header
constexpr std::size_t kNameField = 28;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw THostError(path + ": " + reason);
}

// The caller must have checked that four bytes exist at `at`; bytes 00 00 01 00 give 256, and a
// top byte of 0x80 or more gives a negative value, which the size checks reject.
std::int32_t BE32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::int32_t(std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
                        std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]));
}

float BEFloat(const std::vector<std::uint8_t>& b, std::size_t at) {
    const std::uint32_t bits = std::uint32_t(BE32(b, at));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void PutBE32(std::vector<std::uint8_t>& b, std::int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(std::uint8_t(std::uint32_t(value) >> shift));
}

// A zero-padded name field yields only its text; a field without any NUL yields all n bytes.
std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    std::string text(reinterpret_cast<const char*>(b.data()) + at, n);
    return text.substr(0, text.find('\0'));
}

// Used only in messages, so unprintable bytes are shown as '?'.
std::string FourCC(std::int32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(std::uint32_t(id) >> shift);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

// A chunk is Brindle's when its first block's magic stands at offset 0 or 4.
bool HasMagic(const std::vector<std::uint8_t>& chunk, std::string_view magic) {
    for (std::size_t at : {std::size_t(0), std::size_t(4)})
        if (chunk.size() >= at + magic.size() &&
            std::memcmp(chunk.data() + at, magic.data(), magic.size()) == 0)
            return true;
    return false;
}

// Plain program records from `at` on; each must be whole.
void ReadPlainPrograms(const std::vector<std::uint8_t>& b, std::size_t at, std::int32_t count,
                       TFxFile& file) {
    // Each record is checked before use: 56 header bytes, both magics, then its values; `at` moves
    // past the record so the next one starts right after it.
    for (std::int32_t i = 0; i < count; ++i) {
        if (b.size() < at + kProgramRecord)
            Fail(file.Path, "truncated: program " + std::to_string(i) + " of " +
                                std::to_string(count) + " is missing");
        if (Text(b, at, 4) != "CcnK" || Text(b, at + 8, 4) != "FxCk")
            Fail(file.Path, "program " + std::to_string(i) + " is not a VST program record");
        const std::int32_t params = BE32(b, at + 24);
        TFxProgram program{Text(b, at + 28, kNameField), {}};
        at += kProgramRecord;
        // Dividing the remaining bytes instead of multiplying params keeps a huge count from
        // overflowing; 10 values with 36 bytes left fails, since 9 < 10.
        if (params < 0 || (b.size() - at) / 4 < std::size_t(params))
            Fail(file.Path, "truncated inside program " + std::to_string(i));
        for (std::int32_t j = 0; j < params; ++j, at += 4)
            program.Values.push_back(BEFloat(b, at));
        file.Programs.push_back(std::move(program));
    }
}

} // namespace

// The whole file is read first; at least 28 bytes are required because magic, size, ID and count
// are read from offsets up to 27 before any kind-specific check.
TFxFile ReadFxFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        Fail(Path, "cannot open the file");
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    TFxFile file;
    file.Path = Path;
    if (b.size() < 28 || Text(b, 0, 4) != "CcnK")
        Fail(Path, "not a VST bank or preset file");
    const std::string magic = Text(b, 8, 4);
    const std::int32_t byteSize = BE32(b, 4);
    // The size counts the bytes after the first eight, so a 1160-byte file may declare at most
    // 1152.
    if (byteSize < 0 || std::size_t(byteSize) > b.size() - 8)
        Fail(Path, "truncated: the header counts " + std::to_string(byteSize) +
                       " bytes, the file holds " + std::to_string(b.size() - 8));
    file.FxID = BE32(b, 16);
    // Offset 24 is the program count of a bank; only the plain bank uses it, and a negative count
    // gives a bank with no programs.
    const std::int32_t count = BE32(b, 24);
    if (magic == "FBCh" || magic == "FPCh") {
        const bool bank = magic == "FBCh";
        const std::size_t header = bank ? kBankHeader : kPresetHeader;
        if (b.size() < header)
            Fail(Path, "truncated inside the header");
        // The chunk size is checked against the bytes actually present, not against the declared
        // byte size.
        const std::int32_t size = BE32(b, header - 4);
        if (size < 0 || std::size_t(size) > b.size() - header)
            Fail(Path, "truncated: the chunk counts " + std::to_string(size) + " bytes, " +
                           std::to_string(b.size() - header) + " follow");
        file.Kind = bank ? TFxFile::BankChunk : TFxFile::PresetChunk;
        file.Chunk.assign(b.begin() + std::ptrdiff_t(header),
                          b.begin() + std::ptrdiff_t(header) + size);
        if (!bank)
            file.Name = Text(b, 28, kNameField);
        // A chunk without Brindle's bank or program magic is rejected before any plug-in is
        // involved.
        if (!HasMagic(file.Chunk, bank ? "DcHnK" : "PgCn"))
            Fail(Path, std::string("holds no Brindle ") + (bank ? "bank" : "program") + " chunk");
        return file;
    }
    if (magic == "FxBk") {
        if (b.size() < kBankHeader - 4)
            Fail(Path, "truncated inside the header");
        file.Kind = TFxFile::BankPlain;
        ReadPlainPrograms(b, kBankHeader - 4, count, file);
        return file;
    }
    if (magic == "FxCk") {
        file.Kind = TFxFile::PresetPlain;
        // A plain preset is itself one program record starting at offset 0, so it reuses the
        // record reader with a count of 1.
        ReadPlainPrograms(b, 0, 1, file);
        file.Name = file.Programs[0].Name;
        return file;
    }
    Fail(Path, "unknown VST file kind '" + magic + "'");
}

void LoadFxFile(TVstHost& Host, const TFxFile& File) {
    const std::int32_t id = Host.Effect().uniqueID;
    if (File.FxID != id)
        Fail(File.Path, "made for another plug-in (ID '" + FourCC(File.FxID) + "', this is '" +
                            FourCC(id) + "')");
    if (File.Kind == TFxFile::BankChunk || File.Kind == TFxFile::PresetChunk) {
        // Copied because the dispatcher takes a writable pointer while File is const.
        std::vector<std::uint8_t> chunk = File.Chunk;
        // Index 0 marks a bank chunk and 1 a single-program chunk, the same convention
        // ContainerBytes uses with effGetChunk.
        Host.Dispatch(vst::effSetChunk, File.IsBank() ? 0 : 1, std::intptr_t(chunk.size()),
                      chunk.data());
        if (!File.IsBank()) {
            std::string name = File.Name;
            Host.Dispatch(vst::effSetProgramName, 0, 0, name.data());
        }
        return;
    }
    const std::int32_t params = Host.Effect().numParams;
    const auto apply = [&](const TFxProgram& program) {
        std::string name = program.Name;
        Host.Dispatch(vst::effSetProgramName, 0, 0, name.data());
        // Values past the plug-in's parameter count are dropped; parameters the record does not
        // reach keep their values.
        for (std::size_t j = 0; j < program.Values.size() && j < std::size_t(params); ++j)
            Host.SetParameter(std::int32_t(j), program.Values[j]);
    };
    if (File.Kind == TFxFile::PresetPlain) {
        apply(File.Programs[0]);
        return;
    }
    // Programs of a plain bank are filled by selecting each in turn, so the current program is
    // remembered and selected again at the end; programs past numPrograms are skipped.
    const std::intptr_t current = Host.Dispatch(vst::effGetProgram);
    for (std::size_t i = 0; i < File.Programs.size(); ++i)
        if (int(i) < Host.Effect().numPrograms) {
            Host.Dispatch(vst::effSetProgram, 0, std::intptr_t(i));
            apply(File.Programs[i]);
        }
    Host.Dispatch(vst::effSetProgram, 0, current);
}

std::string ProgramName(TVstHost& Host, int Index) {
    char name[256] = {};
    Host.Dispatch(vst::effGetProgramNameIndexed, Index, 0, name);
    return name;
}

// Text fully consumed by strtol is a number, anything else a name: with 128 programs "128" fails
// with range 0..127, while "12a" is looked up by name.
void SelectProgram(TVstHost& Host, const std::string& NumberOrName) {
    const int count = Host.Effect().numPrograms;
    char* end = nullptr;
    const long number = std::strtol(NumberOrName.c_str(), &end, 10);
    int index = -1;
    if (!NumberOrName.empty() && *end == '\0') {
        if (number < 0 || number >= count)
            throw THostError("program " + NumberOrName + " is out of range 0.." +
                             std::to_string(count - 1));
        index = int(number);
    } else {
        // The first of that exact name, else the only one equal apart from letter case.
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(ProgramName(Host, i));
        const auto exact = std::find(names.begin(), names.end(), NumberOrName);
        if (exact != names.end())
            index = int(exact - names.begin());
        // This pass runs only without an exact match: with programs "Hall" and "HALL", "Hall"
        // selects 0, but "hall" matches both and fails asking for the number.
        for (int i = 0; i < count && exact == names.end(); ++i)
            if (LowerCase(names[std::size_t(i)]) == LowerCase(NumberOrName)) {
                if (index >= 0)
                    throw THostError("programs " + std::to_string(index) + " and " +
                                     std::to_string(i) + " are both named '" + NumberOrName +
                                     "' apart from letter case; give the number");
                index = i;
            }
        if (index < 0)
            throw THostError(
                "no program is named '" + NumberOrName + "'" +
                DidYouMean(ClosestNames(NumberOrName, names), "; 'brindle bank list' lists them"));
    }
    Host.Dispatch(vst::effSetProgram, 0, index);
}

// The whole file goes to the plug-in in one request, after an empty file is refused; an answer of
// 0 means no old bank, a negative one a cut-short bank, a positive one success.
void ImportOldBankFile(TVstHost& Host, const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        Fail(Path, "cannot open the file");
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty())
        Fail(Path, "not an old .pch bank");
    const std::intptr_t answer =
        Host.Dispatch(vst::effVendorSpecific, vst::kBrindleImportOldBankRequest,
                      std::intptr_t(bytes.size()), bytes.data());
    if (answer == 0)
        Fail(Path, "not an old .pch bank");
    if (answer < 0)
        Fail(Path, "truncated: the bank ends inside its presets");
}

namespace {

// The container of the plug-in's bank chunk (effGetChunk index 0) or of its current program's
// (index 1), as the plug-in's own writer lays it out: format version 1, the bank's 128 reserved
// bytes or the preset's 28-byte program name, then the chunk's size and the chunk.
std::vector<std::uint8_t> ContainerBytes(TVstHost& Host, bool Bank, const std::string& Path) {
    void* data = nullptr;
    const std::intptr_t size = Host.Dispatch(vst::effGetChunk, Bank ? 0 : 1, 0, &data);
    if (size <= 0 || !data)
        Fail(Path,
             Bank ? "the plug-in answered no bank chunk" : "the plug-in answered no program chunk");
    const vst::AEffect& effect = Host.Effect();
    // Made with its magic (gcc 12 misreads an insert into an empty vector at -O3).
    std::vector<std::uint8_t> b = {'C', 'c', 'n', 'K'};
    b.reserve(kBankHeader + std::size_t(size));
    // The byte size counts everything after the first eight bytes: a 1000-byte bank chunk gives
    // 160 - 8 + 1000 = 1152. The count field below is the program count for a bank and the
    // parameter count for a preset.
    PutBE32(b, std::int32_t((Bank ? kBankHeader : kPresetHeader) - 8 + std::size_t(size)));
    if (Bank)
        b.insert(b.end(), {'F', 'B', 'C', 'h'});
    else
        b.insert(b.end(), {'F', 'P', 'C', 'h'});
    PutBE32(b, 1);
    PutBE32(b, effect.uniqueID);
    PutBE32(b, effect.version);
    PutBE32(b, Bank ? effect.numPrograms : effect.numParams);
    if (Bank) {
        // 28 bytes are written so far, so 156 - 28 = 128 zeros fill the reserved area up to the
        // chunk size field.
        b.insert(b.end(), kBankHeader - 4 - b.size(), 0);
    } else {
        char name[256] = {};
        Host.Dispatch(vst::effGetProgramName, 0, 0, name);
        name[26] = '\0'; // at most 26 characters and a NUL in the 28-byte field
        const std::size_t length = std::strlen(name);
        b.insert(b.end(), name, name + length);
        b.insert(b.end(), kNameField - length, 0);
    }
    // Lands at 156 for a bank and 56 for a preset, the offsets ReadFxFile reads back.
    PutBE32(b, std::int32_t(size));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    b.insert(b.end(), bytes, bytes + size);
    return b;
}

// The whole file in Path's place, or nothing: written safely, the old file kept on failure.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, bool replace) {
    // TFileExists becomes the --force hint; any other file error keeps its own message.
    try {
        if (replace)
            WriteFileAtomically(path, bytes);
        else
            WriteNewFileAtomically(path, bytes);
    } catch (const TFileExists&) {
        Fail(path, kExistsReason);
    } catch (const TFileError& error) {
        throw THostError(error.what());
    }
}

} // namespace

const char* const kExistsReason = "exists; add --force to replace it";

void SavePresetFile(TVstHost& Host, const std::string& Path) {
    WriteWhole(Path, ContainerBytes(Host, false, Path), true);
}

void SaveBankFile(TVstHost& Host, const std::string& Path, bool Replace) {
    WriteWhole(Path, ContainerBytes(Host, true, Path), Replace);
}

} // namespace brindle::cli
