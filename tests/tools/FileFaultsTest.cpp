// The command's files when the file system fails it: a full disk, a disk that fills during a
// render, a read-only base folder and a settings file far too large. Each write names the path and
// the system's reason and leaves neither a partial file nor a damaged old one; the plug-in works on
// where its folder fails. The faults are real file systems: small tmpfs mounts, made where the test
// may mount them (skipped with a message elsewhere).

#include "CliRunner.h"

#include "tools/brindle/AudioFile.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

using brindle::cli::AudioData;
using brindle::cli::SampleFormat;
using brindle::cli::WriteAudioFile;

// A tmpfs of `kibibytes` mounted at a fresh folder for the test's length; Options adds mount
// flags (read-only).
class TSmallDisk {
public:
    TSmallDisk(const std::string& name, int kibibytes, unsigned long flags = 0)
        : Folder(TempPath(name)) {
        std::filesystem::create_directories(Folder);
        const std::string size = "size=" + std::to_string(kibibytes) + "k";
        if (::mount("tmpfs", Folder.c_str(), "tmpfs", flags, size.c_str()) == 0)
            Mounted = true;
        else
            Reason = std::strerror(errno);
    }
    ~TSmallDisk() {
        if (Mounted)
            ::umount2(Folder.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    std::string Folder;
    bool Mounted = false;
    std::string Reason;
};

#define SKIP_UNLESS_MOUNTED(disk)                                                                  \
    if (!(disk).Mounted)                                                                           \
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << (disk).Reason << ")"

std::string MakeInput(double seconds) {
    AudioData data;
    data.SampleRate = 44100;
    data.Channels = 2;
    data.Interleaved.assign(std::size_t(seconds * 44100) * 2, 0.25f);
    const std::string path = TempPath("fault-in.wav");
    WriteAudioFile(path, data, SampleFormat::Pcm16);
    return path;
}

// Every file below Folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
}

// Fills the disk up to its last few bytes.
void Fill(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())))
        ;
}

TEST(FileFaults, AFullDiskFailsAWriteWithItsReasonAndKeepsEveryOldFileWhole) {
    TSmallDisk disk("full-disk", 256);
    SKIP_UNLESS_MOUNTED(disk);
    const std::string input = MakeInput(2.0);
    // An old output and an old preset that a failed write must leave as they are.
    std::ofstream(disk.Folder + "/out.wav") << "old output";
    std::ofstream(disk.Folder + "/Long Hall.fxp") << "old preset";
    Fill(disk.Folder);
    const auto before = Contents(disk.Folder);

    struct TCase {
        const char* What;
        std::vector<std::string> Args;
        std::string Path;
    };
    const TCase cases[] = {
        {"render", {"render", input, disk.Folder + "/out.wav", "--force"}, "/out.wav"},
        {"render to a new file", {"render", input, disk.Folder + "/new.flac"}, "/new.flac"},
        {"--save-fxp",
         {"render", input, TempPath("fault-out.wav"), "--force", "--save-fxp",
          disk.Folder + "/Long Hall.fxp"},
         "/Long Hall.fxp"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        EXPECT_NE(run.Err.find(disk.Folder + c.Path), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
        EXPECT_EQ(Contents(disk.Folder), before) << "a partial or changed file was left";
    }
    std::filesystem::remove(TempPath("fault-out.wav"));
    std::filesystem::remove(input);
}

// The render writes its output as it comes, on a thread of its own: a disk that fills after the
// first pieces were written fails the render with the reason and keeps nothing of it, nor harms
// an old file; so too when most of the render lay ahead when the writer failed, and the block
// loop learns of it at a hand-off rather than at the end.
TEST(FileFaults, ADiskThatFillsDuringARenderKeepsNothingOfIt) {
    TSmallDisk disk("filling-disk", 512);
    SKIP_UNLESS_MOUNTED(disk);
    std::ofstream(disk.Folder + "/old.wav") << "old output";
    const auto before = Contents(disk.Folder);
    const struct {
        const char* Name;
        double Seconds; // of 16-bit stereo input: 176 kB of output a second
    } cases[] = {{"/new.wav", 4.0}, {"/old.wav", 4.0}, {"/long.wav", 30.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string input = MakeInput(c.Seconds);
        const TRun run = RunCli({"render", input, disk.Folder + c.Name, "--force", "--tail", "0"});
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        EXPECT_EQ(run.Err, "brindle: render: " + disk.Folder + c.Name +
                               ": write failed, the old file is unchanged (No space left on "
                               "device)\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Contents(disk.Folder), before) << "a partial or changed file was left";
        std::filesystem::remove(input);
    }
}

TEST(FileFaults, AReadOnlyBaseFolderGetsOneWarningAndAWorkingPlugin) {
    TSmallDisk home("read-only-home", 64, MS_RDONLY);
    SKIP_UNLESS_MOUNTED(home);
    const std::string input = MakeInput(0.2);
    const std::string output = TempPath("read-only-out.wav");
    const TRun run =
        RunCli({"render", input, output, "--force", "--set", "FxPower=On", "--set", "Reverb On=On"},
               {"BRINDLE_HOME=" + home.Folder});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(output));
    int warnings = 0;
    for (const std::string& line : Lines(run.Err))
        warnings += line.find("cannot be written") != std::string::npos;
    EXPECT_EQ(warnings, 1) << run.Err;
    EXPECT_NE(run.Err.find("brindle: warning: the base folder " + home.Folder), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("Read-only file system"), std::string::npos) << run.Err;
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}

TEST(FileFaults, AnOversizedSettingsFileIsNotReadAndSaysSoOnce) {
    const std::string home = TempPath("huge-settings-home");
    std::filesystem::create_directories(home + "/System");
    {
        // Two megabytes of a plausible file: a theme setting at its head, then padding.
        std::ofstream settings(home + "/System/DSPXVSTSettings.ini");
        settings << "[VST]\nSPGUITHEME=104\n";
        const std::string padding = "; " + std::string(1000, 'p') + "\n";
        for (int i = 0; i < 2100; ++i)
            settings << padding;
    }
    const TRun run = RunCli({"info"}, {"BRINDLE_HOME=" + home});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = Lines(run.Err);
    ASSERT_EQ(lines.size(), 1u) << run.Err;
    EXPECT_NE(lines[0].find("DSPXVSTSettings.ini is larger than 1024 KiB and is not read"),
              std::string::npos)
        << run.Err;
    std::filesystem::remove_all(home);
}

} // namespace
