// MIDI through brindle.so as a host sends it: effProcessEvents before a block, decoding at the
// events' offsets, the router, the controller map and the controller state's effect on the sound.

#include "host/MidiFixture.h"

#include <gtest/gtest.h>


namespace brindle::test {
namespace {

TEST_F(Midi, ProgramChangeOnChannelOneGoesFirstAndTheControllerLandsOnTheNewProgram) {
    Plugin->Dispatch(effSetProgram, 0, 5);
    Plugin->Set(kReverbMix, 0.8f);
    Plugin->Dispatch(effSetProgram, 0, 0);
    Plugin->Set(kReverbMix, 0.1f);
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20);
    Session->LoadMap(map);
    for (bool controllerFirst : {true, false}) {
        // Each pass starts on program 0, runs a block and clears the hook trace, so the trace
        // holds only this pass's two messages.
        Plugin->Dispatch(effSetProgram, 0, 0);
        Session->Block(512);
        TMidiSession::Hooks()->Reset();
        TEventList events;
        if (controllerFirst)
            events.CC(10, 20, 127).Add(10, 0xC0, 5);
        else
            events.Add(10, 0xC0, 5).CC(10, 20, 127);
        Run(events);
        EXPECT_EQ(Plugin->Dispatch(effGetProgram), 5);
        EXPECT_EQ(Plugin->Get(kReverbMix), 1.0f) << controllerFirst;
        const std::vector<TMsg> expected = {{0xC0, 0, 5, 0}, {0xB0, 20, 127, 0}};
        EXPECT_EQ(Trace(), expected);
        // Without this, the second pass would find program 5 already at 1.0, and its check would
        // pass whichever program the controller reached.
        Plugin->Set(kReverbMix, 0.8f); // program 5 as it was
    }
}

// On channel 2 the events keep queue order. Controller 20 moves program 0's Reverb Mix from 0.1 to
// 1.0, and only then does program 5 load with its stored 0.8.
TEST_F(Midi, ProgramChangeOnChannelTwoWaitsForTheSecondPass) {
    Plugin->Dispatch(effSetProgram, 0, 5);
    Plugin->Set(kReverbMix, 0.8f);
    Plugin->Dispatch(effSetProgram, 0, 0);
    Plugin->Set(kReverbMix, 0.1f);
    Session->Block(512);
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20);
    Session->LoadMap(map);
    TMidiSession::Hooks()->Reset();
    TEventList events;
    events.CC(10, 20, 127, 1).Add(10, 0xC1, 5);
    Run(events);
    // The controller went to program 0, then program 5 came with its own value.
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 5);
    Session->Block(512);
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 0.8f);
    // The program change's second field carries the bank number, 0 here because no bank select was
    // sent. The last field is the channel index 1.
    const std::vector<TMsg> expected = {{0xB0, 20, 127, 1}, {0xC0, 1 * 0 + 0, 5, 1}};
    EXPECT_EQ(Trace(), expected);
    Plugin->Dispatch(effSetProgram, 0, 0);
    // Going back to program 0 shows the controller's 1.0 was stored there and was not lost when
    // program 5 loaded.
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 1.0f);
}

TEST_F(Midi, BankSelectNumbersTheProgramChangesBank) {
    TEventList events;
    // Channel 1's program change runs before the controllers of its own sub-block, so its bank
    // select comes a sub-block earlier; on channel 5 queue order is enough.
    events.CC(0, 0, 2)
        .CC(0, 32, 3)
        .Add(100, 0xC0, 7)
        .CC(0, 0, 1, 4)
        .Add(0, 0xC4, 9)
        .Add(0, 0xC0, 6);
    Run(events);
    // Worked trace: program 6 (offset 0, channel 1) runs before the bank selects of its own
    // sub-block, so its bank is 0. Then come MSB 2 and LSB 3, and channel 5's MSB 1, which numbers
    // program 9 as bank 1. Program 7 at offset 100 lies in a later sub-block, so it gets bank 2 *
    // 128 + 3 = 259.
    const std::vector<TMsg> expected = {{0xC0, 0, 6, 0},  {0xB0, 0, 2, 0},
                                        {0xB0, 32, 3, 0}, {0xB0, 0, 1, 4},
                                        {0xC0, 1, 9, 4},  {0xC0, 2 * 128 + 3, 7, 0}};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 7);
}

TEST_F(Midi, RpnDataEntryMsbThenLsb) {
    TEventList events;
    // CC 101 = 0 and CC 100 = 2 select RPN 2. Data MSB 70 is reported at once as 70 * 128 = 8960,
    // and LSB 5 then makes 8965. Both are reported with kind 20.
    events.CC(0, 101, 0).CC(1, 100, 2).CC(2, 6, 70).CC(3, 38, 5);
    Run(events);
    const std::vector<TMsg> expected = {{20, 2, 8960, 0}, {20, 2, 8965, 0}};
    EXPECT_EQ(Trace(), expected);
    // RPN 2 is coarse tune in the default map: 8965 / 16383 of the range, 6 semitones up.
    EXPECT_DOUBLE_EQ(State().TuningOffset, 6.0);
}

TEST_F(Midi, SelectingANumberAnewPresetsItsData) {
    TEventList events;
    // RPN 1 (fine tune): data MSB starts at 64. Then RPN 0: at 0. Then RPN 0 again, unchanged:
    // the data entered stays. NRPN 5: at 0.
    events.CC(0, 101, 0)
        .CC(0, 100, 1)
        .CC(0, 38, 0)
        .CC(0, 100, 0)
        .CC(0, 38, 3)
        .CC(0, 6, 10)
        .CC(0, 100, 0)
        .CC(0, 38, 4)
        .CC(0, 99, 0)
        .CC(0, 98, 5)
        .CC(0, 38, 7)
        .CC(0, 101, 0)
        .CC(0, 38, 9);
    Run(events);
    // Worked trace: new RPN 1 is preset to MSB 64, so LSB 0 gives 8192. New RPN 0 is preset to 0:
    // LSB 3 gives 3 and MSB 10 gives 1283. Reselecting RPN 0 keeps 1283, so LSB 4 gives 1284. NRPN
    // 5 (kind 21) starts from 0 and gives 7. Back on RPN 0, its MSB 10 is still held, so LSB 9
    // gives 1289.
    const std::vector<TMsg> expected = {
        {20, 1, 64 * 128, 0},     {20, 0, 3, 0}, {20, 0, 10 * 128 + 3, 0},
        {20, 0, 10 * 128 + 4, 0}, {21, 5, 7, 0}, {20, 0, 10 * 128 + 9, 0}};
    EXPECT_EQ(Trace(), expected);
}

TEST_F(Midi, IncrementAndDecrementStopAtTheirLimits) {
    TEventList events;
    // MSB 127 gives 16256 and LSB 127 gives 16383. The two increments stay at 16383 and the
    // decrement gives 16382, so the steps move the whole 14-bit value by one. Then MSB 0 gives
    // 126, LSB 0 gives 0, a decrement stays at 0 and an increment gives 1.
    events.CC(0, 101, 0).CC(0, 100, 0).CC(0, 6, 127).CC(0, 38, 127).CC(0, 96, 1).CC(0, 96, 1);
    events.CC(0, 97, 1).CC(0, 6, 0).CC(0, 38, 0).CC(0, 97, 1).CC(0, 96, 1);
    // NRPN on another channel, from 0 down.
    events.CC(0, 99, 1, 5).CC(0, 98, 1, 5).CC(0, 97, 0, 5);
    Run(events);
    const std::vector<TMsg> expected = {{20, 0, 127 * 128, 0}, {20, 0, 16383, 0}, {20, 0, 16383, 0},
                                        {20, 0, 16383, 0},     {20, 0, 16382, 0}, {20, 0, 126, 0},
                                        {20, 0, 0, 0},         {20, 0, 0, 0},     {20, 0, 1, 0},
                                        {21, 129, 0, 5}};
    // NRPN 1 * 128 + 1 = 129 on channel index 5 is preset to 0, and its decrement stays at 0.
    EXPECT_EQ(Trace(), expected);
}

TEST_F(Midi, DataEntryBeforeAnyNumberIsAnOrdinaryController) {
    TEventList events;
    // No RPN or NRPN number was ever selected on channel index 3, so data entry and increment
    // reach the router as plain controllers.
    events.CC(0, 6, 70, 3).CC(0, 38, 2, 3).CC(0, 96, 1, 3);
    Run(events);
    const std::vector<TMsg> expected = {{0xB0, 6, 70, 3}, {0xB0, 38, 2, 3}, {0xB0, 96, 1, 3}};
    EXPECT_EQ(Trace(), expected);
    // Controller 6 reaches the map: internal 6 ("Data Entry Coarse") in the default map.
    EXPECT_DOUBLE_EQ(State().Values[6], double(float(70.0 / 127.0)));
}

TEST_F(Midi, NoteOnWithVelocityZeroIsANoteOff) {
    TEventList events;
    events.Add(0, 0x90, 60, 100).Add(5, 0x90, 60, 0).Add(6, 0x82, 61, 40);
    // The velocity-0 note-on at offset 5 is counted and traced as a note-off with velocity 0. The
    // 0x82 note-off keeps its velocity 40 and channel index 2.
    Run(events);
    EXPECT_EQ(TMidiSession::Hooks()->NoteOns.load(), 1);
    EXPECT_EQ(TMidiSession::Hooks()->NoteOffs.load(), 2);
    const std::vector<TMsg> expected = {{0x90, 60, 100, 0}, {0x80, 60, 0, 0}, {0x80, 61, 40, 2}};
    EXPECT_EQ(Trace(), expected);
}

TEST_F(Midi, OffsetsOutsideTheBlockAreDropped) {
    TEventList events;
    events.CC(-1, 1, 1).CC(0, 1, 2).CC(511, 1, 3).CC(600, 1, 4).CC(60000, 1, 5).CC(70000, 1, 6);
    events.CC(-2147483647 - 1, 1, 7).CC(2147483647, 1, 8);
    Run(events);
    // Offsets 0, 511, 600 and 60000 are kept in sending order, while -1, 70000, INT_MIN and
    // INT_MAX are dropped.
    const std::vector<TMsg> expected = {
        {0xB0, 1, 2, 0}, {0xB0, 1, 3, 0}, {0xB0, 1, 4, 0}, {0xB0, 1, 5, 0}};
    EXPECT_EQ(Trace(), expected);
    // The queue is empty after the block: nothing comes back.
    Session->Block(512);
    // The trace was not reset, so an unchanged length shows the extra block delivered nothing.
    EXPECT_EQ(Trace().size(), expected.size());
}

TEST_F(Midi, EventsAreFedAtTheirSubBlock) {
    // A controller at offset 300 of a 1024-frame block lands in the sub-block that holds it;
    // CC 7 to 0 silences the output from there on, after the gain ramp of three sub-blocks.
    Plugin->Set(0, 1.0f);
    Plugin->Set(kFxPower, 1.0f);
    Session->Block(1024);
    TEventList events;
    events.CC(300, 7, 0);
    const TStereoBlock out = Run(events, 1024);
    // The sub-block holding offset 300 starts at 264; its output is heard one lag later.
    for (int i = 0; i < 264 + kLag; ++i)
        ASSERT_NE(out.L[std::size_t(i)], 0.0f) << i;
    // The window from 264 + kLag up to three more kLag is left unchecked while the gain ramps
    // down.
    for (int i = 264 + kLag + 3 * kLag; i < 1024; ++i)
        ASSERT_EQ(out.L[std::size_t(i)], 0.0f) << i;
}

TEST_F(Midi, AFullQueueDropsAndCounts) {
    TEventList events;
    // 8200 controllers go into one list. The expected 8 drops mean the queue took 8192 of them,
    // and the trace stops at its fixed length.
    for (int i = 0; i < 8200; ++i)
        events.CC(i % 512, 1, i % 128);
    Session->Send(events);
    Session->Block(512);
    EXPECT_EQ(TMidiSession::Hooks()->DroppedEvents(Plugin->Effect), 8u);
    EXPECT_EQ(Trace().size(), std::size_t(TMidiTestHooks::kTraceLength));
    // Other event types and a null list are ignored; the answer is 1.
    VstEvent sysex{};
    sysex.type = 6;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = &sysex;
    // A list whose only event is of type 6 passes through without error and still answers 1.
    EXPECT_EQ(Plugin->Dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(Plugin->Dispatch(effProcessEvents, 0, 0, nullptr), 1);
}

// ---------------------------------------------------------------------------------------------
// The map through the host.

TEST_F(Midi, SeveralTargetsOnOneControllerAndSeveralControllersOnOneParameter) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20);
    map.AddTarget(kSourceCC, kTargetParameter, kDelayMix, 20)->CurveType = 2; // Log1
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 21);
    map.AddTarget(kSourceNRPN, kTargetParameter, kReverbMix, 5);
    map.AddTarget(kSourcePitchBend, kTargetParameter, kReverbMix, 0);
    map.Rebuild();
    Session->LoadMap(map);
    TEventList a;
    a.CC(0, 20, 64);
    // CC 20 at 64 sets Reverb Mix to 64/127. Its second target, Delay Mix with curve 2, gets
    // (64/127)^2, about 0.254.
    Run(a);
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 64.0f / 127.0f);
    EXPECT_NEAR(Plugin->Get(kDelayMix), (64.0 / 127.0) * (64.0 / 127.0), 1e-6);
    TEventList b;
    b.CC(0, 21, 127);
    // A second controller on the same parameter overrides it: CC 21 at 127 makes Reverb Mix 1.0.
    Run(b);
    EXPECT_EQ(Plugin->Get(kReverbMix), 1.0f);
    TEventList c;
    c.CC(0, 99, 0).CC(0, 98, 5).CC(0, 6, 32).CC(0, 38, 0);
    Run(c);
    // NRPN 5 with MSB 32 and LSB 0 gives 4096 / 16383, just over 0.25.
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), float(32 * 128 / 16383.0));
    TEventList d;
    d.Add(0, 0xE0, 0, 0x40); // centre: (0 / 8191 + 1) / 2
    Run(d);
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 0.5f);
}

TEST_F(Midi, MapAsIntegerWritesTheRawValueInRealUnits) {
    TParamCtrlMap map;
    // With MapAsInteger the controller value is taken in the parameter's own units. 1 on Reverb
    // On's 0..1 gives 1.0, and 100 on Reverb Mix's 0..200 gives 0.5.
    map.AddTarget(kSourceCC, kTargetParameter, kReverbOn, 20)->MapAsInteger = true;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 21)->MapAsInteger = true;
    Session->LoadMap(map);
    Plugin->Set(kReverbOn, 0.0f);
    TEventList events;
    events.CC(0, 20, 1).CC(0, 21, 100);
    Run(events);
    EXPECT_EQ(Plugin->Get(kReverbOn), 1.0f);
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 0.5f); // 100 of 0..200
    TEventList outside;
    outside.CC(0, 20, 5);
    Plugin->Set(kReverbOn, 0.0f);
    Run(outside);
    // 5 lies outside Reverb On's 0..1, so the parameter keeps the 0.0 set just before.
    EXPECT_EQ(Plugin->Get(kReverbOn), 0.0f);
}

TEST_F(Midi, DefaultMapRoutesNamedControllersAndAliases) {
    TEventList events;
    // CC 1 at 127 gives internal 1 the value 1.0, while CC 3 has no map entry and stays 0.
    events.CC(0, 1, 127).CC(0, 3, 90).CC(0, 72, 127);
    Run(events);
    const TMidiControllerState state = State();
    EXPECT_EQ(state.Values[1], 1.0); // "Mod Wheel Coarse"
    EXPECT_EQ(state.Values[3], 0.0); // no name, no entry
    EXPECT_NEAR(state.Derived[72], 10.0f, 1e-5f);
    // CC 118 selects program 118 whatever its value.
    TEventList program;
    program.CC(0, 118, 3);
    Run(program);
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 118);
}

TEST_F(Midi, MidiVolumeDrivesTheVolumeParameterWhenCC7HasAParameterTarget) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetInternal, 7, 7);
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 7);
    Session->LoadMap(map);
    TEventList events;
    events.CC(0, 7, 64);
    Run(events);
    // Parameter 0 ("Volume") follows CC 7 as 64/127, and so does the added Reverb Mix target.
    EXPECT_FLOAT_EQ(Plugin->Get(0), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Plugin->Get(kReverbMix), 64.0f / 127.0f);
    EXPECT_EQ(State().Values[7], 1.0); // the internal value stays
}

TEST_F(Midi, MapSurvivesAnotherInstanceAndAMapFile) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20)->CurveType = 7;
    map.AddTarget(kSourceRPN, kTargetParameter, kDelayMix, 300)->ShowInSlot = true;
    map.GetEntry(kSourceRPN, 300)->Name = "Delay";
    map.Rebuild();
    Session->LoadMap(map);
    // The block read back from the instance must equal the block written from the map, so loading
    // neither drops nor reorders entries or names.
    const auto block = Session->MapBlock();
    std::vector<std::uint8_t> expected;
    WriteMapBlock(map, expected);
    EXPECT_EQ(block, expected);
    TInstance other;
    TMidiSession second(other);
    ASSERT_GT(TMidiSession::Hooks()->ReadMapBlock(other.Effect, block.data(), block.size()), 0);
    EXPECT_EQ(second.MapBlock(), block);
    // mkdtemp makes a fresh folder per run; the file and then the folder are removed at the end.
    char folder[] = "/tmp/brindle-midi-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/map.ccm";
    ASSERT_TRUE(TMidiSession::Hooks()->SaveMapFile(Plugin->Effect, path.c_str()));
    TMidiSession::Hooks()->ResetMap(other.Effect);
    // Resetting the second instance's map must make it differ before the file is loaded, or the
    // reload check would prove nothing.
    EXPECT_NE(second.MapBlock(), block);
    ASSERT_TRUE(TMidiSession::Hooks()->LoadMapFile(other.Effect, path.c_str()));
    EXPECT_EQ(second.MapBlock(), block);
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(Midi, MapTravelsInTheSavedState) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20)->CurveType = 7;
    map.AddTarget(kSourceNRPN, kTargetParameter, kDelayMix, 900);
    map.Rebuild();
    Session->LoadMap(map);
    void* data = nullptr;
    // effGetChunk hands back a pointer the plug-in owns, so its bytes are copied before another
    // instance is created.
    const std::intptr_t size = Plugin->Dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<std::uint8_t> state(static_cast<std::uint8_t*>(data),
                                          static_cast<std::uint8_t*>(data) + size);
    TInstance other;
    TMidiSession second(other);
    EXPECT_NE(second.MapBlock(), Session->MapBlock());
    other.Dispatch(effSetChunk, 0, std::intptr_t(state.size()),
                   const_cast<std::uint8_t*>(state.data()));
    EXPECT_EQ(second.MapBlock(), Session->MapBlock());
    // And it routes: controller 20 moves "Reverb Mix" of the restored instance.
    TEventList events;
    events.CC(0, 20, 127);
    second.Send(events);
    second.Block(512);
    EXPECT_EQ(other.Get(kReverbMix), 1.0f);
    // A state cut inside the map block keeps the map read so far and harms nothing else.
    const std::size_t mapStart = 15;
    // Truncated copies of the state, every 7 bytes over 64 bytes from mapStart, are loaded into
    // fresh instances and a block runs. Nothing is asserted, so the test fails only if loading or
    // processing crashes or traps.
    for (std::size_t cut = mapStart; cut < mapStart + 64 && cut < state.size(); cut += 7) {
        TInstance cutInstance;
        cutInstance.Dispatch(effSetChunk, 0, std::intptr_t(cut),
                             const_cast<std::uint8_t*>(state.data()));
        TMidiSession cutSession(cutInstance);
        cutSession.Block(512);
    }
}

// ---------------------------------------------------------------------------------------------
// The controller state in the sound.

TEST_F(MidiSound, UnityWithoutControllers) {
    // Gains divides the output by the tone one lag earlier, so with no controllers both ratios
    // come out at 1.
    const auto [l, r] = Gains(Session->Block(512));
    EXPECT_NEAR(l, 1.0, 1e-5);
    EXPECT_NEAR(r, 1.0, 1e-5);
}

TEST_F(MidiSound, VolumeAt64LowersTheOutputBy64Over127) {
    TEventList events;
    events.CC(0, 7, 64);
    const auto [l, r] = Gains(Run(events));
    EXPECT_NEAR(l, 64.0 / 127.0, 1e-5);
    EXPECT_NEAR(r, 64.0 / 127.0, 1e-5);
    // The fine partner adds 1/127 of its value.
    TEventList fine;
    fine.CC(0, 39, 127);
    const auto [lf, rf] = Gains(Run(fine));
    EXPECT_NEAR(lf, 64.0 / 127.0 + 1.0 / 127.0, 1e-5);
    // Expression multiplies.
    TEventList expression;
    expression.CC(0, 11, 32);
    const auto [le, re] = Gains(Run(expression));
    // The fine partner left the volume at 65/127; expression 32 multiplies it to 65/127 * 32/127,
    // about 0.129.
    EXPECT_NEAR(le, 65.0 / 127.0 * 32.0 / 127.0, 1e-5);
    (void)rf;
    (void)re;
}

TEST_F(MidiSound, PanAndBalance) {
    TEventList hardLeft;
    hardLeft.CC(0, 10, 0);
    // Pan 0 sends everything left at twice the level, so the pan law sums to 2 across the
    // channels.
    const auto [l, r] = Gains(Run(hardLeft));
    EXPECT_NEAR(l, 2.0, 1e-5);
    EXPECT_NEAR(r, 0.0, 1e-7);
    TEventList right;
    right.CC(0, 10, 96);
    const auto [l2, r2] = Gains(Run(right));
    const double m = 96.0 / 127.0;
    // Pan 96 makes m = 96/127: left (1 - m) * 2 ≈ 0.488 and right m * 2 ≈ 1.512.
    EXPECT_NEAR(l2, (1 - m) * 2, 1e-5);
    EXPECT_NEAR(r2, m * 2, 1e-5);
    // Balance is not in the default map: map CC 8 to internal 8, then full right.
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetInternal, 8, 8);
    Session->LoadMap(map);
    TEventList balance;
    balance.CC(0, 8, 127);
    const auto [l3, r3] = Gains(Run(balance));
    // Full-right balance scales the pan gains again, left by 0.75 and right by 2.0.
    EXPECT_NEAR(l3, (1 - m) * 2 * 0.75, 1e-5);
    EXPECT_NEAR(r3, m * 2 * 2.0, 1e-5);
}

TEST_F(MidiSound, ResetModesAroundAProgramChange) {
    struct TCase {
        int Instance, Global;
        bool Reset;
    };
    // Read from these expectations: with instance mode 0 the global mode decides (1 and 2 reset, 3
    // keeps), and a non-zero instance mode decides alone (1 and 2 reset, 3 keeps).
    const TCase cases[] = {{0, 1, true},  {0, 2, true}, {0, 3, false},
                           {3, 1, false}, {1, 3, true}, {2, 3, true}};
    for (const TCase& c : cases) {
        TMidiSession::Hooks()->SetResetModes(Plugin->Effect, c.Instance, c.Global);
        TEventList quiet;
        quiet.CC(0, 7, 32);
        EXPECT_NEAR(Gains(Run(quiet)).first, 32.0 / 127.0, 1e-5);
        Plugin->Dispatch(effSetProgram, 0, 0);
        // Volume and FxPower are set again after the program change, as in SetUp, so the measured
        // gain depends only on the controller state.
        Plugin->Set(0, 1.0f);
        Plugin->Set(kFxPower, 1.0f);
        Session->Block(512);
        const double gain = Gains(Session->Block(512)).first;
        EXPECT_NEAR(gain, c.Reset ? 1.0 : 32.0 / 127.0, 1e-5) << c.Instance << " " << c.Global;
        // When kept, internal 7 holds CC 7's 32/127 rounded through float; when reset, it is back
        // at 1.0.
        EXPECT_EQ(State().Values[7], c.Reset ? 1.0 : double(float(32.0 / 127.0)));
    }
}

} // namespace
} // namespace brindle::test
