// Every entry of the record, and the exported entry, run under the processing floating-point
// state and hand the caller's x87 control word and MXCSR back unchanged.

#include "PluginHarness.h"

#include <functional>
#include <xmmintrin.h>

namespace brindle::test {
namespace {

std::uint16_t ReadControlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void LoadControlWord(std::uint16_t word) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

// An unusual caller state: x87 with 24-bit precision, rounding toward zero, the precision and
// underflow exceptions unmasked; MXCSR rounding toward zero with flush-to-zero and
// denormals-are-zero on and some exception flags pending.
constexpr std::uint16_t kCallerControlWord = 0x0C4F;
constexpr std::uint32_t kCallerMxcsr = 0x1F80 | 0x6000 | 0x8000 | 0x0040 | 0x0021;

struct TCallerState {
    std::uint16_t ControlWord;
    std::uint32_t Mxcsr;
    std::uint16_t SeenControlWord;
    std::uint32_t SeenMxcsr;
};

// Runs call with the unusual state loaded, then reads the state back and restores the usual one
// before anything else runs.
TCallerState RunUnderCallerState(const std::function<void()>& call) {
    const std::uint16_t usualWord = ReadControlWord();
    const std::uint32_t usualMxcsr = _mm_getcsr();
    TCallerState state{};
    LoadControlWord(kCallerControlWord);
    _mm_setcsr(kCallerMxcsr);
    call();
    state.Mxcsr = _mm_getcsr();
    state.ControlWord = ReadControlWord();
    _mm_setcsr(usualMxcsr);
    LoadControlWord(usualWord);
    if (TTestHooks* hooks = TPluginLibrary::Instance().Hooks) {
        state.SeenControlWord = hooks->SeenControlWord.load();
        state.SeenMxcsr = hooks->SeenMxcsr.load();
    }
    return state;
}

void ExpectRestoredAndProcessedInside(const TCallerState& state, const char* what) {
    EXPECT_EQ(state.ControlWord, kCallerControlWord) << what;
    EXPECT_EQ(state.Mxcsr, kCallerMxcsr) << what;
    if (!TPluginLibrary::Instance().Hooks)
        return;
    // Inside: 0x033F, all SSE exceptions masked, round to nearest, no pending flags, flush
    // modes as the caller had them.
    EXPECT_EQ(state.SeenControlWord & 0x1F3F, 0x033F) << what;
    EXPECT_EQ(state.SeenMxcsr, 0x1F80u | 0x8000u | 0x0040u) << what;
}

TEST_F(PluginTest, EveryEntryRestoresTheCallersFloatingPointState) {
    AEffect* e = Plugin->Effect;
    float left[256] = {}, right[256] = {};
    float* io[] = {left, right};
    char text[64];

    struct {
        const char* Name;
        std::function<void()> Call;
    } entries[] = {
        {"dispatcher name", [&] { e->dispatcher(e, effGetParamName, 3, 0, text, 0.0f); }},
        {"dispatcher display", [&] { e->dispatcher(e, effGetParamDisplay, 1, 0, text, 0.0f); }},
        {"dispatcher rate", [&] { e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 47999.5f); }},
        {"dispatcher resume", [&] { e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f); }},
        {"dispatcher unknown", [&] { e->dispatcher(e, 999, 0, 0, nullptr, 0.0f); }},
        {"setParameter", [&] { e->setParameter(e, 1, 0.3f); }},
        {"setParameter NaN", [&] { e->setParameter(e, 1, __builtin_nanf("")); }},
        {"getParameter",
         [&] {
             volatile float v = e->getParameter(e, 0);
             (void)v;
         }},
        {"processReplacing", [&] { e->processReplacing(e, io, io, 256); }},
        {"process", [&] { e->process(e, io, io, 256); }},
    };
    for (const auto& entry : entries)
        ExpectRestoredAndProcessedInside(RunUnderCallerState(entry.Call), entry.Name);
}

TEST_F(PluginTest, FailingDispatcherOperationRestoresTheCallersState) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    if (!hooks)
        GTEST_SKIP() << "brindle.so built without test hooks";
    AEffect* e = Plugin->Effect;
    const auto state = RunUnderCallerState([&] {
        hooks->ThrowInDispatcher = true;
        EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    });
    ExpectRestoredAndProcessedInside(state, "throwing dispatcher");
}

TEST(FloatingPoint, EntryAndCloseRestoreTheCallersState) {
    auto& library = TPluginLibrary::Instance();
    ASSERT_NE(library.Handle, nullptr);
    auto& host = TRecordingHost::Instance();
    host.Reset();

    AEffect* effect = nullptr;
    ExpectRestoredAndProcessedInside(
        RunUnderCallerState([&] { effect = library.VSTPluginMain(&TRecordingHost::Callback); }),
        "entry");
    ASSERT_NE(effect, nullptr);
    ExpectRestoredAndProcessedInside(
        RunUnderCallerState([&] { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }),
        "close");

    host.VersionAnswer = 0;
    ExpectRestoredAndProcessedInside(
        RunUnderCallerState([&] { effect = library.Main(&TRecordingHost::Callback); }),
        "refused entry");
    EXPECT_EQ(effect, nullptr);
    host.Reset();
}

} // namespace
} // namespace brindle::test
