// Every opcode of the dispatcher, text limits, parameters through the record, and failures
// inside operations.

#include "PluginHarness.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace brindle::test {
namespace {

// One row of the fixed-answer table: opcode, value argument, expected return.
struct TConstantAnswer {
    std::int32_t Opcode;
    std::intptr_t Value;
    std::intptr_t Answer;
};

TEST_F(PluginTest, OpcodesWithFixedAnswers) {
    // Every opcode is sent with index 0 and a null pointer. Only effSetTotalSampleToProcess echoes
    // its value (12345); effIdentify answers a four-character code; effSetBlockSize returns 0 even
    // with a real size.
    const TConstantAnswer cases[] = {
        {effOpen, 0, 0},
        {effGetVu, 0, 0},
        {effIdentify, 0, FourCC('N', 'v', 'E', 'f')},
        {effCanBeAutomated, 0, 1},
        {effGetNumProgramCategories, 0, 1},
        {effConnectInput, 0, 1},
        {effConnectOutput, 0, 1},
        {effGetPlugCategory, 0, 0},
        {effGetVendorVersion, 0, 1},
        {effKeysRequired, 0, 1},
        {effGetVstVersion, 0, 2100},
        {effEditKeyDown, 0, -1},
        {effGetCurrentMidiProgram, 0, -1},
        {effBeginSetProgram, 0, 1},
        {effEndSetProgram, 0, 1},
        {effSetTotalSampleToProcess, 12345, 12345},
        {effBeginLoadBank, 0, 1},
        {effBeginLoadProgram, 0, 1},
        {effEditClose, 0, 0},
        {effEditIdle, 0, 0},
        {effSetBlockSize, 1024, 0},
        {effSetSampleRate, 0, 0},
    };
    // The opcode is streamed so that a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(Plugin->Dispatch(c.Opcode, 0, c.Value), c.Answer) << "opcode " << c.Opcode;
    // The sample rate travels in the float argument; this combined call returns 1.
    EXPECT_EQ(Plugin->Dispatch(effSetBlockSizeAndSampleRate, 0, 512, nullptr, 48000.0f), 1);
    // Processing events with a null pointer still answers 1.
    EXPECT_EQ(Plugin->Dispatch(effProcessEvents, 0, 0, nullptr), 1);
}

// Each listed opcode, including negatives and the int extremes, must return 0 and leave the buffer
// as it was.
TEST_F(PluginTest, UnlistedOpcodesAnswerZeroAndLeaveBuffersAlone) {
    const std::int32_t opcodes[] = {16, 17,  18,   20, 21, 27,  33,      36,     37, 38, 39,
                                    40, 41,  42,   44, 46, 50,  52,      53,     54, 55, 56,
                                    60, 61,  62,   64, 65, 66,  70,      71,     72, 74, 77,
                                    78, 100, 1000, -1, -2, -77, INT_MIN, INT_MAX};
    for (std::int32_t opcode : opcodes) {
        // Filling with 0x5A makes any write visible; index 3, value 7 and 1.0 show that non-zero
        // arguments do not trigger handling.
        char buffer[512];
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(Plugin->Dispatch(opcode, 3, 7, buffer, 1.0f), 0) << "opcode " << opcode;
        for (char c : buffer)
            ASSERT_EQ(c, 0x5A) << "opcode " << opcode << " wrote into the buffer";
    }
    // The instance is unaffected.
    EXPECT_EQ(Plugin->Text(effGetParamName, 2), "Mute");
}

TEST_F(PluginTest, IdentityTexts) {
    EXPECT_EQ(Plugin->Text(effGetEffectName), "Brindle V 1.01");
    EXPECT_EQ(Plugin->Text(effGetProductString), "Brindle V 1.01");
    EXPECT_EQ(Plugin->Text(effGetVendorString), "Zentrope");
    char buffer[64];
    // With a caller's buffer each identity query returns 1.
    EXPECT_EQ(Plugin->Dispatch(effGetEffectName, 0, 0, buffer), 1);
    EXPECT_EQ(Plugin->Dispatch(effGetVendorString, 0, 0, buffer), 1);
    EXPECT_EQ(Plugin->Dispatch(effGetProductString, 0, 0, buffer), 1);
}

// Matching ignores case and surrounding spaces, tabs, CR and LF, and also accepts
// "receiveVstMidiEvent"; inner spaces, extra characters, empty or blank text answer -1.
TEST_F(PluginTest, CanDo) {
    struct {
        const char* Text;
        std::intptr_t Answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"  ReceiveVSTEvents \t\r\n", 1},
        {"RECEIVEVSTMIDIEVENT", 1},
        {"receiveVstTimeInfo", -1},
        {"sendVstEvents", -1},
        {"receive Vst Events", -1},
        {"receiveVstEventsX", -1},
        {"bypass", -1},
        {"", -1},
        {"   ", -1},
    };
    for (const auto& c : cases) {
        // Copied into a string so data() gives the writable char pointer the dispatcher takes.
        std::string text = c.Text;
        EXPECT_EQ(Plugin->Dispatch(effCanDo, 0, 0, text.data()), c.Answer) << '"' << c.Text << '"';
    }
    // A null text answers -1 rather than being read.
    EXPECT_EQ(Plugin->Dispatch(effCanDo, 0, 0, nullptr), -1);
}

TEST_F(PluginTest, LongProgramNameIsStoredWholeAndAnsweredIn24Characters) {
    const std::string longName(300, 'x');
    std::string input = longName;
    // Setting the name answers 0.
    EXPECT_EQ(Plugin->Dispatch(effSetProgramName, 0, 0, input.data()), 0);

    // The buffer is far larger than the answer so that writes past 25 bytes are caught.
    char buffer[300];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(Plugin->Dispatch(effGetProgramName, 0, 0, buffer), 0);
    // Only 24 characters come back, so bytes 0 to 23 are letters and byte 24 is the terminator.
    EXPECT_EQ(std::string(buffer), std::string(24, 'x'));
    // Starts at 25, the first byte after the terminator.
    for (std::size_t i = 25; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0x5A) << "byte " << i << " written";

    std::memset(buffer, 0x5A, sizeof buffer);
    // The indexed query answers 1 and truncates the same way.
    EXPECT_EQ(Plugin->Dispatch(effGetProgramNameIndexed, 0, 0, buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(24, 'x'));
    EXPECT_EQ(buffer[25], 0x5A);

    // A null name is ignored.
    EXPECT_EQ(Plugin->Dispatch(effSetProgramName, 0, 0, nullptr), 0);
    // The null set was ignored, so the earlier name is still answered.
    EXPECT_EQ(Plugin->Text(effGetProgramName), std::string(24, 'x'));
}

TEST_F(PluginTest, ProgramNameIndexedOutsideTheBankIsEmpty) {
    for (std::int32_t index : {128, -1, 100000}) {
        char buffer[32];
        std::memset(buffer, 0x5A, sizeof buffer);
        // Indices 128, -1 and 100000 lie outside the 128 programs: the answer is 0, yet an empty
        // string is written, unlike parameter queries that leave the buffer alone.
        EXPECT_EQ(Plugin->Dispatch(effGetProgramNameIndexed, index, 0, buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
    }
    // 127 is the last program; with a null buffer the call still answers 1.
    EXPECT_EQ(Plugin->Dispatch(effGetProgramNameIndexed, 127, 0, nullptr), 1);
}

TEST_F(PluginTest, ParameterNameLabelAndDisplayForEveryIndex) {
    // For all 327 parameters, name, label and display must each end within 25 bytes and write
    // nothing past them.
    for (std::int32_t i = 0; i < 327; ++i) {
        char name[64], label[64], display[64];
        std::memset(name, 0x5A, sizeof name);
        std::memset(label, 0x5A, sizeof label);
        std::memset(display, 0x5A, sizeof display);
        EXPECT_EQ(Plugin->Dispatch(effGetParamName, i, 0, name), 0);
        EXPECT_EQ(Plugin->Dispatch(effGetParamLabel, i, 0, label), 0);
        EXPECT_EQ(Plugin->Dispatch(effGetParamDisplay, i, 0, display), 0);
        for (const char* text : {name, label, display}) {
            // A terminator must appear within the first 25 bytes.
            const void* end = std::memchr(text, '\0', 25);
            ASSERT_NE(end, nullptr) << "index " << i << ": no terminator within 25 bytes";
            for (std::size_t b = 25; b < 64; ++b)
                ASSERT_EQ(text[b], 0x5A) << "index " << i << " wrote past 25 bytes";
        }
        // The label is the same text as the name for every index.
        EXPECT_STREQ(name, label) << "index " << i;
        // Displays stay at 20 characters or fewer.
        EXPECT_LE(std::strlen(display), 20u) << "index " << i;
    }
}

TEST_F(PluginTest, ParameterQueriesOutsideTheRangeLeaveTheBufferUntouched) {
    // Indices outside 0 to 326, including the int extremes, answer 0 and write nothing.
    for (std::int32_t index : {327, 328, -1, INT_MIN, INT_MAX}) {
        for (std::int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            char buffer[64];
            std::memset(buffer, 0x5A, sizeof buffer);
            EXPECT_EQ(Plugin->Dispatch(opcode, index, 0, buffer), 0);
            for (char c : buffer)
                ASSERT_EQ(c, 0x5A) << "opcode " << opcode << " index " << index;
        }
    }
}

TEST_F(PluginTest, StandardParameterNamesAndDisplays) {
    // Indices 0 to 9 are the standard parameters; 5 to 9 are reserved.
    const char* names[] = {"Volume", "Pan",  "Mute", "Solo", "Bypass",
                           "Rsvd",   "Rsvd", "Rsvd", "Rsvd", "Rsvd"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Plugin->Text(effGetParamName, i), names[i]);
    // Mute shows Off at 0 and On after it is set to 1.
    EXPECT_EQ(Plugin->Text(effGetParamDisplay, 2), "Off");
    Plugin->Set(2, 1.0f);
    EXPECT_EQ(Plugin->Text(effGetParamDisplay, 2), "On");
}

// Engine parameters begin at index 10 and end at 326.
TEST_F(PluginTest, EngineParametersAreRegistered) {
    EXPECT_EQ(Plugin->Text(effGetParamName, 10), "FxPower");
    EXPECT_EQ(Plugin->Text(effGetParamName, 20), "FX Pre-Amp");
    EXPECT_EQ(Plugin->Text(effGetParamName, 302), "Limiter Threshold");
    EXPECT_EQ(Plugin->Text(effGetParamName, 326), "DistVolTrackType");
    // Values are normalised over the range: (1000 + 1502) / 3004 = 2502 / 3004, about 0.833.
    EXPECT_FLOAT_EQ(Plugin->Get(20), 2502.0f / 3004.0f); // default 1000 in -1502..1502
    // The limiter threshold default is 750 / 8192, about 0.092.
    EXPECT_FLOAT_EQ(Plugin->Get(302), 750.0f / 8192.0f);

    // The limiter's settings belong to the instance, the others to the program.
    Plugin->Set(302, 0.25f);
    // Parameters 302 and 303 are instance-wide; 301 is per program.
    Plugin->Set(303, 0.5f);
    Plugin->Set(301, 0.75f);
    // Program 9 has never been touched, so it holds the defaults.
    Plugin->Dispatch(effSetProgram, 0, 9);
    EXPECT_FLOAT_EQ(Plugin->Get(302), 0.25f);
    EXPECT_FLOAT_EQ(Plugin->Get(303), 0.5f);
    // 301 reads program 9's value, 0, while 302 and 303 keep what was set under program 0.
    EXPECT_FLOAT_EQ(Plugin->Get(301), 0.0f);
}

TEST_F(PluginTest, ParameterValuesThroughTheRecord) {
    // 90 / 127, about 0.709.
    EXPECT_FLOAT_EQ(Plugin->Get(0), 90.0f / 127.0f); // Volume default
    EXPECT_FLOAT_EQ(Plugin->Get(1), 0.5f);           // Pan default

    struct {
        float In;
        float Stored;
    } cases[] = {{0.3f, 0.3f},
                 {1.5f, 1.0f},
                 {-0.2f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : cases) {
        Plugin->Set(20, c.In);
        EXPECT_EQ(Plugin->Get(20), c.Stored) << "set " << c.In;
    }
    for (std::int32_t index : {-1, 327, INT_MAX, INT_MIN}) {
        // Set is dropped for any index outside 0 to 326, and Get answers 0 for it.
        Plugin->Set(index, 0.5f); // ignored
        EXPECT_EQ(Plugin->Get(index), 0.0f);
    }
}

TEST_F(PluginTest, ProgramSelectionKeepsInstanceWideValues) {
    const float fresh = Plugin->Get(20); // every program starts at the defaults
    Plugin->Set(0, 0.2f);                // Volume: instance-wide
    Plugin->Set(20, 0.9f);               // an ordinary parameter of program 0
    // Switching program answers 0.
    EXPECT_EQ(Plugin->Dispatch(effSetProgram, 0, 3), 0);
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 3);
    EXPECT_FLOAT_EQ(Plugin->Get(0), 0.2f);
    EXPECT_FLOAT_EQ(Plugin->Get(20), fresh); // program 3 still holds its default
    Plugin->Set(20, 0.4f);
    Plugin->Dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(Plugin->Get(20), 0.9f);
    Plugin->Dispatch(effSetProgram, 0, 3);
    EXPECT_FLOAT_EQ(Plugin->Get(20), 0.4f);

    // 128 and -1 are outside the bank. The low 32 bits of 1 << 40 are 0, so a check on a truncated
    // value would select program 0; staying at 3 shows the full value is checked.
    for (std::intptr_t bad : {std::intptr_t(128), std::intptr_t(-1), std::intptr_t(1) << 40}) {
        Plugin->Dispatch(effSetProgram, 0, bad);
        EXPECT_EQ(Plugin->Dispatch(effGetProgram), 3) << bad;
    }
}

TEST_F(PluginTest, CopyProgram) {
    char name[] = "Source";
    Plugin->Dispatch(effSetProgramName, 0, 0, name);
    Plugin->Set(20, 0.6f);
    // The index is the destination: the current program's name and values are copied into 7, which
    // becomes current, and the call answers 1.
    EXPECT_EQ(Plugin->Dispatch(effCopyProgram, 7), 1);
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 7);
    EXPECT_EQ(Plugin->Text(effGetProgramName), "Source");
    EXPECT_FLOAT_EQ(Plugin->Get(20), 0.6f);
    // Destinations outside 0 to 127 answer 0 and keep the selection.
    EXPECT_EQ(Plugin->Dispatch(effCopyProgram, 128), 0);
    EXPECT_EQ(Plugin->Dispatch(effCopyProgram, -1), 0);
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 7);
}

TEST_F(PluginTest, EditorRectangle) {
    ERect* rect = nullptr;
    // The rectangle comes back through a pointer to a pointer; with the editor closed it is 400 by
    // 400.
    EXPECT_EQ(Plugin->Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(rect->right, 400);

    // Opening with a null window handle answers 1; the open editor's rectangle is 772 wide and 314
    // tall.
    EXPECT_EQ(Plugin->Dispatch(effEditOpen, 0, 0, nullptr), 1);
    EXPECT_EQ(Plugin->Dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->bottom, 314);
    EXPECT_EQ(rect->right, 772);
    Plugin->Dispatch(effEditClose);
    Plugin->Dispatch(effEditGetRect, 0, 0, &rect);
    EXPECT_EQ(rect->right, 400);
    // A null out-pointer still answers 1.
    EXPECT_EQ(Plugin->Dispatch(effEditGetRect, 0, 0, nullptr), 1);
}

TEST_F(PluginTest, OutputProperties) {
    for (std::int32_t index : {0, 1}) {
        VstPinProperties pin{};
        // Outputs 0 and 1 are labelled "IO 1" and "IO 2" and flagged active and stereo.
        EXPECT_EQ(Plugin->Dispatch(effGetOutputProperties, index, 0, &pin), 1);
        EXPECT_EQ(std::string(pin.label), "IO " + std::to_string(index + 1));
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    }
    VstPinProperties pin{};
    // Index 2, index -1 and a null record all answer 0.
    EXPECT_EQ(Plugin->Dispatch(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(Plugin->Dispatch(effGetOutputProperties, -1, 0, &pin), 0);
    EXPECT_EQ(Plugin->Dispatch(effGetOutputProperties, 0, 0, nullptr), 0);
}

TEST_F(PluginTest, SpeakerArrangementAnswersNullPointers) {
    // Each pointer starts at its own address, so a non-null sentinel shows that the call nulled
    // it.
    void* input = &input;
    void* output = &output;
    // Both the value and the pointer argument are pointers to arrangement pointers; both are set
    // to null and the call answers 0.
    EXPECT_EQ(Plugin->Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input),
                               &output),
              0);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    // With both arguments null the call answers 0.
    EXPECT_EQ(Plugin->Dispatch(effGetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST_F(PluginTest, ChunkCallsAreSafeAndConsistent) {
    // Seeded with a non-null value, so a zero size must come with the pointer nulled and a
    // non-zero size with a real pointer.
    void* data = reinterpret_cast<void*>(1);
    const std::intptr_t bankBytes = Plugin->Dispatch(effGetChunk, 0, 0, &data);
    EXPECT_GE(bankBytes, 0);
    EXPECT_EQ(bankBytes == 0, data == nullptr);
    // Index 1 asks for the program chunk instead of the bank.
    const std::intptr_t programBytes = Plugin->Dispatch(effGetChunk, 1, 0, &data);
    EXPECT_GE(programBytes, 0);
    // A null out-pointer still yields the bank size.
    EXPECT_EQ(Plugin->Dispatch(effGetChunk, 0, 0, nullptr), bankBytes);

    std::vector<char> bytes(1000, 'q');
    // A positive size with a pointer is echoed back as the answer, 1000 and 3 here; zero, negative
    // or null input answers 0.
    EXPECT_EQ(Plugin->Dispatch(effSetChunk, 0, std::intptr_t(bytes.size()), bytes.data()), 1000);
    EXPECT_EQ(Plugin->Dispatch(effSetChunk, 1, 3, bytes.data()), 3);
    EXPECT_EQ(Plugin->Dispatch(effSetChunk, 0, 0, bytes.data()), 0);
    EXPECT_EQ(Plugin->Dispatch(effSetChunk, 0, 16, nullptr), 0);
    EXPECT_EQ(Plugin->Dispatch(effSetChunk, 0, -5, bytes.data()), 0);
    // Garbage leaves the parameters as they were.
    EXPECT_FLOAT_EQ(Plugin->Get(0), 90.0f / 127.0f);
}

// Every rate, including 0, negative, NaN and infinity, answers 0, and a 64-sample in-place block
// must still run afterwards.
TEST_F(PluginTest, SampleRatesOfAnyKindAreAccepted) {
    for (float rate :
         {44100.0f, 48000.0f, 48000.0f, 96000.0f, 0.0f, -1.0f, 1.0f, 999.0f, 1e9f,
          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, rate), 0) << rate;
    float left[64] = {}, right[64] = {};
    float* io[] = {left, right};
    Plugin->ProcessReplacing(io, io, 64);
}

TEST_F(PluginTest, ProcessReplacingReplacesTheOutputAndAsksForTimeOncePerBlock) {
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Plugin->Dispatch(effSetBlockSize, 0, 1024);
    // Resumes processing; the block entries act only while resumed.
    Plugin->Dispatch(effMainsChanged, 0, 1);
    std::vector<float> inLeft(1024, 0.5f), inRight(1024, -0.5f);
    // Outputs start at 7 so that replacing, not adding, is visible.
    std::vector<float> outLeft(1024, 7.0f), outRight(1024, 7.0f);
    float* in[] = {inLeft.data(), inRight.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    // Cleared so that only this test's host calls are counted.
    Host().Calls.clear();
    // At 48000 Hz one millisecond is 48000 / 1000 = 48 samples: samples 0 to 47 are silent and 48
    // to 751 carry the input.
    Plugin->ProcessReplacing(in, out, 752);
    // The output lags the input by one millisecond (48 samples), then carries the input.
    for (int i = 0; i < 752; ++i) {
        ASSERT_EQ(outLeft[i] == 0.0f, i < 48) << i;
        ASSERT_EQ(outRight[i] == 0.0f, i < 48) << i;
    }
    // 752 + 272 = 1024, the block size; two blocks bring two time requests, one each.
    Plugin->ProcessReplacing(in, out, 272);
    EXPECT_EQ(Host().Count(audioMasterGetTime), 2);
    for (const THostCall& call : Host().Calls) {
        if (call.Opcode == audioMasterGetTime) {
            // Each time request carries the same flag value, 0x2600.
            EXPECT_EQ(call.Value, 0x2600);
        }
    }

    // Suspended: the block entries touch nothing and ask nothing.
    Plugin->Dispatch(effMainsChanged, 0, 0);
    // Refilled with 7 so that any write by a suspended block would show.
    std::fill(outLeft.begin(), outLeft.end(), 7.0f);
    Host().Calls.clear();
    Plugin->ProcessReplacing(in, out, 512);
    // The accumulating entry of the effect record is checked too: neither entry calls the host or
    // touches the output.
    Plugin->Effect->process(Plugin->Effect, in, out, 512);
    EXPECT_TRUE(Host().Calls.empty());
    EXPECT_EQ(outLeft[0], 7.0f);

    // Null buffers are returned from at once.
    Plugin->Dispatch(effMainsChanged, 0, 1);
    // Null buffers and zero or negative counts return at once; the test only requires that they
    // return.
    Plugin->ProcessReplacing(nullptr, out, 512);
    Plugin->ProcessReplacing(in, nullptr, 512);
    Plugin->ProcessReplacing(in, out, 0);
    Plugin->ProcessReplacing(in, out, -5);
}

// Runs without the fixture on a fresh instance: a zeroed record not made by the library, or a null
// one, gets 0 from the dispatcher and from getParameter, and setParameter on null must return.
TEST(Dispatcher, NullOrForeignRecordIsAnsweredWithZero) {
    auto& library = TPluginLibrary::Instance();
    ASSERT_NE(library.Handle, nullptr);
    TRecordingHost::Instance().Reset();
    TInstance instance;
    ASSERT_NE(instance.Effect, nullptr);
    AEffect foreign{};
    EXPECT_EQ(instance.Effect->dispatcher(&foreign, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(instance.Effect->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(instance.Effect->getParameter(nullptr, 0), 0.0f);
    instance.Effect->setParameter(nullptr, 0, 0.5f);
}

TEST_F(PluginTest, FailureInsideADispatcherOperationAnswersZero) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    // The hooks exist only in a library built with test hooks; otherwise the test is skipped.
    if (!hooks)
        GTEST_SKIP() << "brindle.so built without test hooks";
    // The flag makes the next dispatcher call throw; the throw is caught, 0 is answered and the
    // flag is cleared, so the following call answers 2100 again.
    hooks->ThrowInDispatcher = true;
    EXPECT_EQ(Plugin->Dispatch(effGetVstVersion), 0); // would be 2100
    EXPECT_FALSE(hooks->ThrowInDispatcher.load());
    EXPECT_EQ(Plugin->Dispatch(effGetVstVersion), 2100);

    hooks->ThrowInDispatcher = true;
    // The failing query answers 0, and the next query works as normal.
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 0);
    EXPECT_EQ(Plugin->Text(effGetParamName, 0), "Volume");

    const float before = Plugin->Get(20);
    // A throw during setParameter drops the change and clears the flag; the value stays as before
    // and the next Set takes effect.
    hooks->ThrowInSetParameter = true;
    Plugin->Set(20, 0.5f); // dropped
    EXPECT_FALSE(hooks->ThrowInSetParameter.load());
    EXPECT_EQ(Plugin->Get(20), before);
    Plugin->Set(20, 0.5f);
    EXPECT_EQ(Plugin->Get(20), 0.5f);
}

TEST_F(PluginTest, FailureWhileClosingStillDestroysTheInstance) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    if (!hooks)
        GTEST_SKIP() << "brindle.so built without test hooks";
    hooks->ThrowInDispatcher = true;
    // The close call itself throws, yet it answers 0 and the object must still be freed.
    EXPECT_EQ(Plugin->Close(), 0); // under ASan a leak of the object would fail the run
}

} // namespace
} // namespace brindle::test
