// Call orders real hosts use: a scanner's visit. (A DAW session whose audio thread runs while the
// user-interface thread writes parameters is in the threading tests.)

#include "PluginHarness.h"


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

} // namespace
} // namespace brindle::test
