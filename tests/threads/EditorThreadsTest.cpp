// The editor's side of threading: knobs painted by two editors at once, the user working menus
// and knobs while the host's audio thread runs blocks, and two instances with their editors open
// in a private X server while MIDI, parameter storms and chunk loads reach them.

#include "editor/EditorLayout.h"
#include "editor/ThemePaintFixture.h"
#include "engine/Brindle.h"
#include "framework/MenuItem.h"
#include "framework/Settings.h"
#include "host/VstEventList.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>

#include "engine/XServer.h"

namespace brindle {
namespace {

TEST(ThemePaintTest, KnobsPaintedOnTwoThreadsShareTheScratchImageSafely) {
    // Every film-strip frame passes through the one scratch image of the process, under
    // ThemeLock; two editors painting at once still get their own frames.
    const TImage strip = DecodeGif(FindResource("SPTHEMESILVER_KNOBDEFAULTBIG"));
    std::vector<int> wrong(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            TCanvas canvas;
            const double v = t == 0 ? 0.0 : 1.0;
            for (int round = 0; round < 1500; ++round) {
                TRect r{10, 10, 11, 11};
                PaintFader(Knob(2), canvas.Surface, r, v, {}, {});
                const int frame = t == 0 ? 0 : 47;
                for (int y = 0; y < 48; y += 6)
                    for (int x = 0; x < 48; x += 6) {
                        const TColor source = strip.PixelAt(frame * 48 + x, y);
                        if (source != kKey && canvas.Image.PixelAt(10 + x, 10 + y) != source)
                            ++wrong[std::size_t(t)];
                    }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

// The first item of Root's tree whose caption path is Path.
TMenuItem* FindMenuItem(TMenuItem& Root, std::initializer_list<std::string_view> Path) {
    TMenuItem* item = &Root;
    for (std::string_view caption : Path) {
        TMenuItem* found = nullptr;
        const std::function<void(TMenuItem&)> search = [&](TMenuItem& node) {
            for (auto& child : node.Items) {
                if (found)
                    return;
                if (child->Caption == caption)
                    found = child.get();
                else
                    search(*child);
            }
        };
        search(*item);
        if (!found)
            return nullptr;
        item = found;
    }
    return item;
}

// The user works the options of the menu (each choice writes the settings file, with fsync) and
// drags knobs while the host's audio thread runs blocks back to back: every block finds the
// instance lock free (none is skipped), and every change still reaches the engine.
TEST(EditorThreads, MenuOptionsAndKnobDragsNeverMakeABlockWait) {
    auto plugin = std::make_unique<TBrindle>();
    plugin->setAudioMaster(nullptr);
    plugin->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin->dispatcher(vst::effSetBlockSize, 0, 256, nullptr, 0.0f);
    plugin->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    TEditorLayout& tree = plugin->EditorTree();
    int time = -1;
    for (int i = 0; i < plugin->ParamInfoCount(); ++i)
        if (plugin->GetParamInfo(i)->Name.View() == "Reverb Time")
            time = i;
    TSPThemeGUIControl* knob = tree.ControlOf(time);
    ASSERT_NE(knob, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> l(256, 0.1f), r(256, 0.1f);
        float* io[2] = {l.data(), r.data()};
        while (!stop.load()) {
            plugin->processReplacing(io, io, 256);
            ++blocks;
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 40; ++round) {
        TMenuItem root;
        plugin->BuildMenu(root, true);
        for (const auto& path :
             {std::initializer_list<std::string_view>{"Mod Res", "Global Option", "4"},
              {"Mod Res", "Global Option", "1"},
              {"Tempo Sync", "Global Option", "Use Own Clock"},
              {"Reset MIDI CC Mode", "After program change"}}) {
            TMenuItem* item = FindMenuItem(root, path);
            ASSERT_NE(item, nullptr) << *path.begin();
            item->Action(*item);
        }
        for (int step = 0; step < 20; ++step) {
            float value = 0.02f * float(step + round % 10);
            knob->OnValueChange(*knob, value);
        }
    }
    const int before = blocks.load();
    while (blocks.load() < before + 2) // the last changes reach the engine with a block
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(plugin->SkippedBlockCount(), 0u);
    EXPECT_GT(blocks.load(), 2);
    EXPECT_EQ(GlobalOptions().ModResolution.load(), 1);
}

// One instance as a DAW runs it with its editor open: an audio thread runs blocks fed with MIDI
// controllers, a host worker writes parameters and loads chunks.
struct TLiveInstance {
    std::unique_ptr<TBrindle> Plugin = std::make_unique<TBrindle>();
    std::atomic<bool> Finite{true};
    std::atomic<int> Blocks{0};

    TLiveInstance() {
        Plugin->setAudioMaster(nullptr);
        Plugin->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Plugin->dispatcher(vst::effSetBlockSize, 0, 256, nullptr, 0.0f);
        Plugin->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    void Audio(const std::atomic<bool>& Stop) {
        std::vector<float> l(256), r(256);
        TVstEventList events;
        for (int n = 0; !Stop.load() || Blocks.load() < 20; ++n) {
            for (std::size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = float(0.3 * std::sin(0.05 * double(n * 256 + int(i))));
            events.Clear();
            for (int i = 0; i < 8; ++i) // volume, pan and two default-mapped controllers
                for (const int cc : {7, 10, 1, 74})
                    events.Add(i * 32, 0xB0, std::uint8_t(cc), std::uint8_t((n * 5 + i) % 128));
            Plugin->processEvents(events.List());
            float* io[2] = {l.data(), r.data()};
            Plugin->processReplacing(io, io, 256);
            for (std::size_t i = 0; i < l.size(); ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                    Finite.store(false);
            ++Blocks;
        }
    }
    void Worker(const std::atomic<bool>& Stop, std::uint32_t Seed) {
        std::uint32_t state = Seed;
        auto next = [&] { return state = state * 1664525u + 1013904223u; };
        for (int round = 0; !Stop.load(); ++round) {
            for (int k = 0; k < 20; ++k) {
                const int index = int(next() % 327u);
                if (index != 2 && index != 4) // mute and bypass stay off
                    Plugin->setParameter(index, float(next() >> 8) / float(1 << 24));
            }
            if (round % 10 == 0) {
                void* chunk = nullptr;
                const auto size = Plugin->dispatcher(vst::effGetChunk, 0, 0, &chunk, 0.0f);
                std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(chunk),
                                               static_cast<std::uint8_t*>(chunk) + size);
                Plugin->dispatcher(vst::effSetChunk, 0, std::intptr_t(copy.size()), copy.data(),
                                   0.0f);
            }
        }
    }
};

TEST(EditorThreads, TwoInstancesWithOpenEditorsUnderMidiStormsAndChunkLoads) {
    if (!XServer::Dpy)
        GTEST_SKIP() << "no X server (Xvfb) for the editors";
    Display* dpy = XServer::Dpy;
    TLiveInstance instances[2];
    std::vector<Window> parents;
    for (TLiveInstance& instance : instances) {
        const Window parent =
            XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 400, 0, 0, 0);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
        parents.push_back(parent);
        ASSERT_EQ(instance.Plugin->dispatcher(
                      vst::effEditOpen, 0, 0,
                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), 0.0f),
                  1);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (TLiveInstance& instance : instances)
        threads.emplace_back([&] { instance.Audio(stop); });
    // The host's workers start once playback has begun (before the first block a host thread
    // may still apply a load itself, and a block starting meanwhile gives silence).
    for (TLiveInstance& instance : instances)
        while (instance.Blocks.load() == 0)
            std::this_thread::yield();
    for (std::uint32_t i = 0; i < 2; ++i)
        threads.emplace_back([&, i] { instances[i].Worker(stop, 11 + i); });
    // The host's UI thread idles both editors, which follow every change.
    for (int round = 0; round < 100; ++round)
        for (TLiveInstance& instance : instances)
            instance.Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (TLiveInstance& instance : instances) {
        instance.Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        instance.Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE(instance.Finite.load());
        EXPECT_GE(instance.Blocks.load(), 20);
        // While audio ran, no host thread took the instance lock from a block.
        EXPECT_EQ(instance.Plugin->SkippedBlockCount(), 0u);
    }
    for (const Window parent : parents)
        XDestroyWindow(dpy, parent);
    XSync(dpy, False);
}

} // namespace
} // namespace brindle
