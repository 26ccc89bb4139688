// Call orders real hosts use: a scanner's visit, and a DAW session whose audio thread runs while
// the user-interface thread writes parameters and switches programs.

#include "PluginHarness.h"

#include <atomic>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

TEST(Session, ScannerVisitWithTwoInstancesOneNeverOpened) {
    auto& library = TPluginLibrary::Instance();
    ASSERT_NE(library.Handle, nullptr);
    TRecordingHost::Instance().Reset();
    TInstance probe; // asked for its category before effOpen, then dropped unopened
    ASSERT_NE(probe.Effect, nullptr);
    EXPECT_EQ(probe.Dispatch(effGetPlugCategory), 0);

    TInstance scanned;
    ASSERT_NE(scanned.Effect, nullptr);
    EXPECT_EQ(scanned.Dispatch(effOpen), 0);
    EXPECT_EQ(scanned.Text(effGetEffectName), "Brindle V 1.01");
    std::string canDo = "receiveVstEvents";
    EXPECT_EQ(scanned.Dispatch(effCanDo, 0, 0, canDo.data()), 1);
    EXPECT_EQ(scanned.Dispatch(effMainsChanged, 0, 0), 0);
    EXPECT_EQ(scanned.Close(), 1);
}

TEST_F(PluginTest, AudioThreadRunsWhileTheUserInterfaceChangesThings) {
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Plugin->Dispatch(effSetBlockSize, 0, 1024);
    for (std::int32_t i = 0; i < Plugin->Effect->numParams; ++i) {
        Plugin->Text(effGetParamName, i);
        Plugin->Get(i);
    }
    Plugin->Dispatch(effMainsChanged, 0, 1);

    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> inL(1024, 0.25f), inR(1024, -0.25f), outL(1024), outR(1024);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        for (int block = 0; block < 400; ++block) {
            Plugin->ProcessReplacing(in, out, 752);
            Plugin->ProcessReplacing(in, out, 272);
            if (block % 50 == 0) // suspend and resume from the audio thread, as some hosts do
                Plugin->Dispatch(effMainsChanged, 0, block % 100 == 0 ? 0 : 1);
        }
        running = false;
    });
    int round = 0;
    while (running) {
        for (std::int32_t i = 0; i < 327; i += 7)
            Plugin->Set(i, float((i + round) % 10) / 9.0f);
        Plugin->Dispatch(effSetProgram, 0, round % 128);
        void* chunk = nullptr;
        Plugin->Dispatch(effGetChunk, 0, 0, &chunk);
        Plugin->Text(effGetParamDisplay, round % 327);
        ++round;
    }
    audio.join();
    Plugin->Dispatch(effMainsChanged, 0, 1);
    EXPECT_GE(Plugin->Dispatch(effGetProgram), 0);
    EXPECT_LT(Plugin->Dispatch(effGetProgram), 128);
}

} // namespace
} // namespace brindle::test
