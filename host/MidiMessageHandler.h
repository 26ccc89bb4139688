#pragma once
// Decodes raw MIDI channel messages into records, running the per-channel state machines that
// turn controller sequences into RPN and NRPN messages (number selection with CC 99/98 and
// 101/100, data entry with CC 6/38, increment and decrement with CC 96/97) and that keep the
// bank select for program changes. Forwarded records go to one sink.

#include <array>
#include <cstdint>

namespace brindle {

// Message kinds besides the channel status kinds.
inline constexpr std::int32_t kKindNoteOff = 0x80;
inline constexpr std::int32_t kKindNoteOn = 0x90;
inline constexpr std::int32_t kKindKeyPressure = 0xA0;
inline constexpr std::int32_t kKindController = 0xB0;
inline constexpr std::int32_t kKindProgram = 0xC0;
inline constexpr std::int32_t kKindChanPressure = 0xD0;
inline constexpr std::int32_t kKindPitchBend = 0xE0;
inline constexpr std::int32_t kKindSystem = 0xF0;
inline constexpr std::int32_t kKindSongPosition = 0xF2;
inline constexpr std::int32_t kKindRPN = 20;
inline constexpr std::int32_t kKindNRPN = 21;
inline constexpr std::int32_t kKindParamChanged = 22;

struct TEventRecord {
    std::uint8_t Kind = 0;
    std::int16_t Channel = 0;
    std::int32_t Data1 = 0;
    std::int32_t Data2 = 0;
};

// What the plug-in's router receives: the record's fields cut to 16 bits.
struct TMidiMessage {
    std::int16_t Kind;
    std::int16_t Data1;
    std::int16_t Data2;
    std::int16_t Channel;
};

class IMidiMessageSink {
public:
    virtual ~IMidiMessageSink() = default;
    // A decoded message. Audio thread.
    virtual void MidiMessage(const TMidiMessage& Message) = 0;
};

class TMidiMessageHandler {
public:
    static constexpr int kChannels = 16;

    explicit TMidiMessageHandler(IMidiMessageSink* MessageSink = nullptr) : Sink(MessageSink) {}

    // The record of a raw message (status, data 1, data 2), before the state machine.
    static TEventRecord Decode(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2);
    // Runs the state machine on Record; true when the (possibly rewritten) record goes on.
    bool Process(TEventRecord& Record);
    // Decode, Process, and hand a forwarded record to the sink.
    void Dispatch(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2);

    // Per-channel decoder state, 16-bit like the controllers it stores.
    struct TChannelState {
        std::int16_t BankMSB = -1, BankLSB = -1;
        std::int16_t NumberMode = 0; // 0 none, 20 RPN selected, 21 NRPN selected
        std::int16_t RPNNumberMSB = 0, RPNNumberLSB = 0;
        std::int16_t NRPNNumberMSB = 0, NRPNNumberLSB = 0;
        std::int16_t RPNDataMSB = 0, RPNDataLSB = 0;
        std::int16_t NRPNDataMSB = 0, NRPNDataLSB = 0;
        std::int16_t RPNValue = 0, NRPNValue = 0;
        bool RPNNumberChanged = true;
        bool NRPNNumberChanged = false;
    };
    const TChannelState& Channel(int Index) const { return Channels[std::size_t(Index & 15)]; }

    IMidiMessageSink* Sink;
    // RPN and NRPN decoding; on unless a plug-in turns it off.
    bool DecodeParameterNumbers = true;

private:
    bool Controller(TEventRecord& Record, TChannelState& State);

    std::array<TChannelState, kChannels> Channels{};
};

} // namespace brindle
