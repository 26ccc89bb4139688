/*
 * Turns raw three-byte MIDI messages into records and hands them to one sink. Decode builds a
 * record from the bytes alone. Process then runs per-channel state: it keeps bank select for
 * program changes and turns number-selection and data-entry controllers into RPN and NRPN records.
 * Number-selection controllers are swallowed, and every record Process returns true for reaches
 * the sink through Dispatch, cut to 16 bits.
 */
#include "host/MidiMessageHandler.h"

#include <algorithm>

namespace brindle {

namespace {

// Controller numbers the decoder interprets.
constexpr int kBankMSB = 0;
constexpr int kBankLSB = 32;
constexpr int kDataEntryMSB = 6;
constexpr int kDataEntryLSB = 38;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kNRPNLSB = 98;
constexpr int kNRPNMSB = 99;
constexpr int kRPNLSB = 100;
constexpr int kRPNMSB = 101;
constexpr int kMax14Bit = 16383;
// RPN 1 and 2 (fine and coarse tuning) centre on data MSB 64.
constexpr int kTuningCentre = 64;

// The registers of one parameter-number kind (RPN or NRPN) of a channel.
struct TNumberRegisters {
    // The fields are references into one channel's state, so Select and Controller write straight
    // through to it.
    std::int16_t& NumberMSB;
    std::int16_t& NumberLSB;
    std::int16_t& DataMSB;
    std::int16_t& DataLSB;
    std::int16_t& Value;
    bool& Changed;
    std::int32_t Kind;
};

TNumberRegisters RPN(TMidiMessageHandler::TChannelState& s) {
    return {s.RPNNumberMSB, s.RPNNumberLSB,     s.RPNDataMSB, s.RPNDataLSB,
            s.RPNValue,     s.RPNNumberChanged, kKindRPN};
}

TNumberRegisters NRPN(TMidiMessageHandler::TChannelState& s) {
    return {s.NRPNNumberMSB, s.NRPNNumberLSB,     s.NRPNDataMSB, s.NRPNDataLSB,
            s.NRPNValue,     s.NRPNNumberChanged, kKindNRPN};
}

// Makes Record a message of the selected number; a number selected anew presets its data.
void Select(TEventRecord& record, TNumberRegisters r) {
    record.Kind = std::uint8_t(r.Kind);
    // Example: number MSB 0 and LSB 1 give Data1 1; MSB 1 and LSB 0 give 128.
    record.Data1 = r.NumberMSB * 128 + r.NumberLSB;
    if (!r.Changed)
        return;
    // Only for a number newly selected: RPN 1 and 2 start their data at MSB 64 and every other
    // number at 0, and the flag is cleared so later data entry builds on these registers.
    const bool tuning = r.Kind == kKindRPN && (record.Data1 == 1 || record.Data1 == 2);
    r.DataMSB = std::int16_t(tuning ? kTuningCentre : 0);
    r.DataLSB = 0;
    r.Changed = false;
}

void StoreNumber(std::int16_t& reg, int v, bool& changed) {
    // Sending the same value again does not count as a new selection, so the data registers
    // survive it.
    if (reg != v) {
        reg = std::int16_t(v);
        changed = true;
    }
}

} // namespace

TEventRecord TMidiMessageHandler::Decode(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2) {
    TEventRecord r;
    if (Status == kKindSongPosition) {
        r.Kind = std::uint8_t(kKindSongPosition);
        // Song position is 14-bit with the low seven bits first: D1 5 and D2 1 give 133.
        r.Data2 = D2 * 128 + D1;
        return r;
    }
    // Real-time statuses carry no data and no channel.
    if (Status >= 0xF8 && Status <= 0xFC) {
        r.Kind = Status;
        return r;
    }
    r.Kind = Status & 0xF0;
    r.Channel = Status & 0x0F;
    switch (r.Kind) {
    case kKindNoteOff:
    case kKindNoteOn:
        r.Data1 = D1;
        r.Data2 = D2;
        if (r.Kind == kKindNoteOn && D2 == 0)
            r.Kind = kKindNoteOff;
        break;
    case kKindKeyPressure:
    case kKindController:
    case kKindChanPressure:
        r.Data1 = D1;
        r.Data2 = D2;
        break;
    case kKindProgram:
        // Data1 starts as the second data byte; Process overwrites it with the bank when one is
        // set.
        r.Data1 = D2;
        r.Data2 = D1; // the program number
        break;
    case kKindPitchBend:
        // Example: D1 0 and D2 64 give 0; D1 127 and D2 127 give 8191; D1 0 and D2 0 give -8192.
        r.Data2 = (D2 & 127) * 128 + (D1 & 127) - 8192;
        break;
    default:
        break;
    }
    return r;
}

bool TMidiMessageHandler::Process(TEventRecord& Record) {
    // The mask keeps the index inside the channel array, whatever the record holds.
    TChannelState& state = Channels[std::size_t(Record.Channel & 15)];
    if (Record.Kind == kKindController)
        return Controller(Record, state);
    if (Record.Kind == kKindProgram) {
        // Example: bank MSB 1 and LSB 5 give 133; with only one of them set, Data1 is that value
        // alone; with neither set, Data1 stays as decoded.
        if (state.BankMSB >= 0 && state.BankLSB >= 0)
            Record.Data1 = state.BankMSB * 128 + state.BankLSB;
        else if (state.BankMSB >= 0)
            Record.Data1 = state.BankMSB;
        else if (state.BankLSB >= 0)
            Record.Data1 = state.BankLSB;
    }
    return true;
}

bool TMidiMessageHandler::Controller(TEventRecord& Record, TChannelState& State) {
    const int c = Record.Data1;
    const int v = Record.Data2;
    if (c == kBankMSB || c == kBankLSB) {
        (c == kBankMSB ? State.BankMSB : State.BankLSB) = std::int16_t(v);
        return true;
    }
    if (!DecodeParameterNumbers)
        return true;
    switch (c) {
    case kRPNMSB:
    case kRPNLSB:
        State.NumberMode = kKindRPN;
        StoreNumber(c == kRPNMSB ? State.RPNNumberMSB : State.RPNNumberLSB, v,
                    State.RPNNumberChanged);
        // Number selection is swallowed: the sink sees only the RPN or NRPN record that later data
        // entry produces.
        return false;
    case kNRPNMSB:
    case kNRPNLSB:
        State.NumberMode = kKindNRPN;
        StoreNumber(c == kNRPNMSB ? State.NRPNNumberMSB : State.NRPNNumberLSB, v,
                    State.NRPNNumberChanged);
        return false;
    case kDataEntryMSB:
    case kDataEntryLSB:
    case kDataIncrement:
    case kDataDecrement:
        break;
    default:
        return true;
    }
    // Data-entry controllers that arrive before any number selection pass on as plain CCs.
    if (State.NumberMode != kKindRPN && State.NumberMode != kKindNRPN)
        return true; // no number selected yet: an ordinary controller
    TNumberRegisters r = State.NumberMode == kKindRPN ? RPN(State) : NRPN(State);
    Select(Record, r);
    if (c == kDataEntryMSB || c == kDataEntryLSB) {
        (c == kDataEntryMSB ? r.DataMSB : r.DataLSB) = std::int16_t(v);
        // Example: with RPN 1 newly selected, the data MSB is preset to 64; CC 6 value 70 then
        // gives Value 70*128 = 8960.
        r.Value = std::int16_t(r.DataMSB * 128 + r.DataLSB);
    } else {
        const int step = c == kDataIncrement ? 1 : -1;
        // Increment and decrement step Value, the last result of this kind, by one within 0..16383
        // and split it back into the data registers, so a later CC 38 combines with the new MSB.
        r.Value = std::int16_t(std::clamp(r.Value + step, 0, kMax14Bit));
        r.DataMSB = std::int16_t(r.Value / 128);
        r.DataLSB = std::int16_t(r.Value % 128);
    }
    Record.Data2 = r.Value;
    return true;
}

void TMidiMessageHandler::Dispatch(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2) {
    TEventRecord record = Decode(Status, D1, D2);
    // Swallowed records stop here, as does everything when no sink is set.
    if (!Process(record) || !Sink)
        return;
    Sink->MidiMessage({std::int16_t(record.Kind), std::int16_t(record.Data1),
                       std::int16_t(record.Data2), record.Channel});
}

} // namespace brindle
