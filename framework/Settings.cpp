/*
 * Keeps the process-wide settings file as a GLib key file behind one mutex. Open loads it, reads
 * all go through ReadString, and each write sets one value and then rewrites the whole file
 * through Flush. The global options are read from it once into atomics. Per-instance options fall
 * back to those globals each time an Effective value is asked for. The Choose commands validate a
 * menu value, and some of them write the current global value back to the file.
 */
#include "framework/Settings.h"

#include "framework/FileIO.h"
#include "framework/Folders.h"

#include <glib.h>

#include <cstdio>
#include <span>
#include <sys/stat.h>

namespace brindle {

struct TSettingsFile::TKeyFile {
    // The key file is created with the object and freed with it. Open replaces the whole object,
    // so no keys from a previously opened file remain.
    GKeyFile* Keys = g_key_file_new();
    ~TKeyFile() { g_key_file_free(Keys); }
};

namespace {

// A GLib error's message, freeing the error.
std::string TakeError(GError*& error) {
    // A null error gives "unknown error", so the text is never empty.
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// These flags keep comments and translations in memory, so a rewrite puts them back into the file.
constexpr GKeyFileFlags kKeepEverything =
    GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

} // namespace

TSettingsFile::TSettingsFile() = default;
TSettingsFile::~TSettingsFile() = default;

void TSettingsFile::Open(const std::string& Path) {
    std::lock_guard lock(Mutex);
    File = std::make_unique<TKeyFile>();
    FilePath = Path;
    Error.clear();
    Corrupt = false;
    // A settings file holds a few dozen lines; a huge one is not this file (or is damaged) and
    // is not read whole: defaults apply, and it is kept aside at the first write.
    if (struct stat info{}; ::stat(Path.c_str(), &info) == 0 && info.st_size > kMaxFileSize) {
        // With kMaxFileSize at 1024 * 1024 bytes, the message reads "larger than 1024 KiB".
        Error = Path + ": larger than " + std::to_string(kMaxFileSize / 1024) +
                " KiB, not read; the default options apply";
        Corrupt = true;
        return;
    }
    GError* error = nullptr;
    if (!g_key_file_load_from_file(File->Keys, Path.c_str(), kKeepEverything, &error)) {
        // A missing file is not an error: Error stays empty, Corrupt stays false, and the first
        // write creates the file.
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        Error = missing ? std::string() : Path + ": " + TakeError(error);
        // When the file was missing, TakeError was not called, so the error still has to be freed
        // here.
        g_clear_error(&error);
        // A file that exists but does not parse is kept aside on the first write.
        Corrupt = !missing && FileExists(Path);
        // Whatever the failed load had already parsed is dropped, so reads answer their defaults.
        g_key_file_free(File->Keys);
        File->Keys = g_key_file_new();
    }
}

void TSettingsFile::Close() {
    std::lock_guard lock(Mutex);
    File.reset();
    FilePath.clear();
}

bool TSettingsFile::IsOpen() const {
    std::lock_guard lock(Mutex);
    return File != nullptr;
}

std::string TSettingsFile::LastError() const {
    std::lock_guard lock(Mutex);
    return Error;
}

std::string TSettingsFile::ReadString(const std::string& Section, const std::string& Key,
                                      const std::string& Default) const {
    std::lock_guard lock(Mutex);
    if (!File)
        return Default;
    // GLib answers null for a missing group or key, and that gives Default.
    gchar* value = g_key_file_get_value(File->Keys, Section.c_str(), Key.c_str(), nullptr);
    if (!value)
        return Default;
    std::string text(value);
    g_free(value);
    return text;
}

int TSettingsFile::ReadInteger(const std::string& Section, const std::string& Key,
                               int Default) const {
    const std::string text = ReadString(Section, Key, "");
    if (text.empty())
        return Default;
    char* end = nullptr;
    // The parse is base 10 and must consume the whole text. "42" gives 42; "42ms", "x" or a value
    // outside the int32 range gives Default.
    const long value = std::strtol(text.c_str(), &end, 10);
    const bool whole = end != text.c_str() && *end == '\0';
    return whole && value >= INT32_MIN && value <= INT32_MAX ? int(value) : Default;
}

bool TSettingsFile::ReadBool(const std::string& Section, const std::string& Key,
                             bool Default) const {
    const std::string text = ReadString(Section, Key, "");
    // Any other text, such as "yes", gives Default.
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    return Default;
}

bool TSettingsFile::WriteString(const std::string& Section, const std::string& Key,
                                const std::string& Value) {
    std::lock_guard lock(Mutex);
    if (!File)
        return false;
    // The value stays in memory even when Flush fails, so the running process still sees it.
    g_key_file_set_value(File->Keys, Section.c_str(), Key.c_str(), Value.c_str());
    return Flush();
}

bool TSettingsFile::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
    return WriteString(Section, Key, std::to_string(Value));
}

bool TSettingsFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    return WriteString(Section, Key, Value ? "1" : "0");
}

// Runs with Mutex held and File set, which both callers guarantee. It serialises every key and
// writes the whole file atomically. Error is cleared on success, so the return value means "this
// write succeeded".
bool TSettingsFile::Flush() {
    gsize length = 0;
    gchar* data = g_key_file_to_data(File->Keys, &length, nullptr);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data),
                                              std::size_t(length));
    try {
        // Creates the settings folder before writing, for a first run where it does not exist yet.
        MakeFolders(SettingsFolder());
        if (Corrupt) {
            // A file that failed to load is moved aside as Path + ".corrupt" before the new one
            // replaces it. Clearing the flag limits this to the first write.
            std::rename(FilePath.c_str(), (FilePath + ".corrupt").c_str());
            Corrupt = false;
        }
        WriteFileAtomically(FilePath, bytes);
        Error.clear();
    } catch (const TFileError& failure) {
        Error = failure.what();
    }
    g_free(data);
    return Error.empty();
}

TSettingsFile& Settings() {
    // Built on first use and shared by every instance in the process.
    static TSettingsFile file;
    return file;
}

void OpenSettings() {
    Settings().Open(SettingsFilePath());
}

TGlobalOptions& GlobalOptions() {
    static TGlobalOptions options;
    return options;
}

void ReadGlobalOptions(const TSettingsFile& File, TGlobalOptions& Options) {
    using namespace settings;
    // A value outside an option's range (a hand-edited or foreign file) reads as the option's
    // default, as a missing key does.
    const auto read = [&](const char* key, int fallback, int low, int high) {
        // A key that is present but out of range reads as the fallback. For example, a tempo sync
        // of 9 becomes 2.
        const int value = File.ReadInteger(kVST, key, fallback);
        return value >= low && value <= high ? value : fallback;
    };
    const int resolution = read(kModResolution, 1, 1, TGlobalOptions::kForceAllTo1ms);
    // Values from 13 to 254 pass the range check but are not valid resolutions, so they become 1.
    // For example, 40 becomes 1, while 255 (force 1 ms) is kept.
    Options.ModResolution =
        resolution <= 12 || resolution == TGlobalOptions::kForceAllTo1ms ? resolution : 1;
    Options.TempoSync = read(kTempoSync, 2, 1, 6);
    Options.ResetMode = read(kResetMode, 1, 1, 3);
    Options.Theme = read(kTheme, theme_setting::GlobalDefault, theme_setting::GlobalDefault,
                         theme_setting::kLastGlobal);
    Options.EditorZoom = ValidEditorZoom(File.ReadInteger(kVST, kEditorZoom, 100));
    // ValidOversample answers 0 for any factor other than 1, 2 or 4, and the global option then
    // takes 1.
    const int oversample = ValidOversample(File.ReadInteger(kVST, kOversample, 1));
    Options.Oversample = oversample != 0 ? oversample : 1;
}

void ReadGlobalOptionsOnce() {
    static std::once_flag once;
    // call_once makes concurrent first calls read the file once. Opening the file again later does
    // not read the options again.
    std::call_once(once, [] { ReadGlobalOptions(Settings(), GlobalOptions()); });
}

// The values are cast to the field widths as given; only the Choose methods check ranges.
TInstanceOptions::TInstanceOptions(int Reset, int ThemeNumber, int Sync, int Resolution)
    : ResetMode(std::int16_t(Reset)), Theme(std::uint8_t(ThemeNumber)),
      TempoSync(std::uint8_t(Sync)), ModResolution(std::uint8_t(Resolution)) {}

TInstanceOptions::TInstanceOptions(const TInstanceOptions& Other) {
    *this = Other;
}

TInstanceOptions& TInstanceOptions::operator=(const TInstanceOptions& Other) {
    ResetMode = Other.ResetMode.load();
    Theme = Other.Theme.load();
    TempoSync = Other.TempoSync.load();
    ModResolution = Other.ModResolution.load();
    Oversample = Other.Oversample.load();
    return *this;
}

int TInstanceOptions::EffectiveModResolution() const {
    // Worked cases: a global of 255 gives 1 whatever the instance holds; own 0 with global 5 gives
    // 5; own 3 with global 5 gives 3.
    const int global = GlobalOptions().ModResolution.load();
    if (global == TGlobalOptions::kForceAllTo1ms)
        return 1;
    const int own = ModResolution.load();
    return own != 0 ? own : global;
}

int TInstanceOptions::EffectiveResetMode() const {
    const int own = ResetMode.load();
    return own != 0 ? own : GlobalOptions().ResetMode.load();
}

int TInstanceOptions::EffectiveTempoSync() const {
    const int own = TempoSync.load();
    return own != 0 ? own : GlobalOptions().TempoSync.load();
}

int TInstanceOptions::EffectiveTheme() const {
    const int own = Theme.load();
    // For the theme, the "use global" marker is UseGlobal, which has the value 0, like the other
    // options.
    return own != theme_setting::UseGlobal ? own : GlobalOptions().Theme.load();
}

int TInstanceOptions::EffectiveOversample() const {
    const int own = Oversample.load();
    return own != 0 ? own : GlobalOptions().Oversample.load();
}

void TInstanceOptions::ChooseResetMode(int Value) {
    ResetMode = std::int16_t(Value >= 1 && Value <= 3 ? Value : 0);
}

void TInstanceOptions::ChooseTheme(int Value) {
    using namespace theme_setting;
    // Accepts the local values 1 (default theme) to 6 (theme 4). The global values 100 to 105
    // select UseGlobal.
    Theme = std::uint8_t(Value >= LocalDefault && Value <= kLastLocal ? Value : UseGlobal);
}

void TInstanceOptions::ChooseTempoSync(int Value) {
    // Here 0 is accepted and selects the global option while keeping the global value. The
    // unchanged global value is still written back to the file.
    if (Value >= 0 && Value <= 6) {
        TempoSync = std::uint8_t(Value);
        SetGlobalTempoSync(GlobalOptions().TempoSync.load());
        return;
    }
    TempoSync = 0;
    SetGlobalTempoSync(2);
}

void TInstanceOptions::ChooseModResolution(int Value) {
    // Only 1 to 12 ms can be chosen per instance. 255 and anything else select the global option,
    // and the current global value is rewritten either way.
    ModResolution = std::uint8_t(Value >= 1 && Value <= 12 ? Value : 0);
    SetGlobalModResolution(GlobalOptions().ModResolution.load());
}

void TInstanceOptions::ChooseOversample(int Value) {
    Oversample = std::uint8_t(ValidOversample(Value));
}

int ValidOversample(int Factor) {
    // For example, 3 gives 0, meaning no factor given.
    return Factor == 1 || Factor == 2 || Factor == 4 ? Factor : 0;
}

void SetGlobalModResolution(int Value) {
    // The atomic store takes effect for every instance at once. If the file write fails, the
    // option stays changed and the settings' LastError holds the reason.
    GlobalOptions().ModResolution = Value;
    Settings().WriteInteger(settings::kVST, settings::kModResolution, Value);
}

void SetGlobalTempoSync(int Value) {
    GlobalOptions().TempoSync = Value;
    Settings().WriteInteger(settings::kVST, settings::kTempoSync, Value);
}

void SetGlobalResetMode(int Value) {
    GlobalOptions().ResetMode = Value;
    Settings().WriteInteger(settings::kVST, settings::kResetMode, Value);
}

void SetGlobalTheme(int Value) {
    GlobalOptions().Theme = Value;
    Settings().WriteInteger(settings::kVST, settings::kTheme, Value);
}

int ValidEditorZoom(int Percent) {
    return Percent == 150 || Percent == 200 ? Percent : 100;
}

bool SetGlobalEditorZoom(int Percent) {
    // For example, 125 is refused, and neither the option nor the file changes.
    if (ValidEditorZoom(Percent) != Percent)
        return false;
    GlobalOptions().EditorZoom = Percent;
    Settings().WriteInteger(settings::kVST, settings::kEditorZoom, Percent);
    return true;
}

} // namespace brindle
