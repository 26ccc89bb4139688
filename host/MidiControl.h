#pragma once
// MIDI control of one plug-in instance: the event queue effProcessEvents fills, the decoder, the
// router that turns decoded messages into program changes, note hooks and controller mapping,
// the controller map with the copies the audio thread reads, and the MIDI controller state with
// its reset.
//
// Threads: Queue: host threads between blocks, under the instance's lock. Feed, routing and the
// controller state: the audio thread inside the block. Map edits: any other thread, one at a
// time under the map's own mutex, which the audio thread never takes.

#include "host/MidiEventQueue.h"
#include "host/MidiMessageHandler.h"
#include "midimap/ControllerState.h"
#include "midimap/MapSnapshots.h"
#include "midimap/ParamCtrlMap.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace brindle {

class TDSPPLuginX;

class TMidiControl : public IMidiMessageSink, public IControllerMapOwner {
public:
    // Offsets up to this far past the last sub-block of a host block are still fed.
    static constexpr int kLateEventWindow = 64000;

    explicit TMidiControl(TDSPPLuginX& Owner);
    ~TMidiControl() override;

    // The audio thread, before the block: copies the MIDI events of the list into the queue.
    void QueueEvents(const vst::VstEvents& Events);
    // The audio thread, for a block that could not run: forgets the queued events.
    void DropQueuedEvents() { Queue.Clear(); }
    // Queues one short MIDI message (up to three bytes) at Frame of the next block, for hosts
    // that hand over messages one by one. Under the instance lock; never allocates. False when
    // the queue is full.
    bool QueueMessage(int Frame, const std::uint8_t* Bytes, int Length);

    // Audio thread, inside the instance's lock: the start and end of a block entry, whether it
    // processes or not. The end empties the queue.
    void BeginBlock();
    void EndBlock();
    // Feeds the events of the next sub-block of S samples, then (after the last sub-block) the
    // late ones. Offsets count from the start of the host block.
    void FeedSubBlock(int S);
    void FeedRest();
    // Feeds the queued events with offsets in [From, To): program changes on channel 1 first,
    // each followed by a pending full refresh, then the others in queue order.
    void Feed(int From, int To);

    // The router. Audio thread.
    void MidiMessage(const TMidiMessage& Message) override;
    // Controller message of source Type with the normalised value X through the map.
    void ApplyController(std::uint8_t Type, const TMidiMessage& Message, float X);

    // Controller state. Audio thread, or under the instance's lock.
    void ResetControllers(int Channel);
    void ResetAllControllers();
    // The framework's part of the controller hook: the derived value, while derivation is on.
    void DeriveInternal(int Number);
    // The combined factors fed by Number; answers the TFactorEffect bits to apply.
    unsigned UpdateFactors(int Number);
    TMidiControllerState& State() { return ControllerState; }
    const TMidiControllerState& State() const { return ControllerState; }

    // Map editing: Edit runs on the map under the map mutex; the map rebuilds (and the audio
    // thread gets the new copy) whenever an edit's update ends. Any non-audio thread.
    void EditMap(const std::function<void(TParamCtrlMap&)>& Edit);
    // Read runs on the map under the map mutex, with no edit in between.
    void ReadMap(const std::function<void(const TParamCtrlMap&)>& Read) const;
    void ResetControllerMap(const std::function<void(TParamCtrlMap&)>& BuildDefault);
    void BuildFullMap(int SlotCount);
    std::int32_t WriteMapBlock(std::vector<std::uint8_t>& Stream) const;
    std::int32_t ReadMapBlock(std::span<const std::uint8_t> Data, std::size_t Position = 0);
    bool SaveMapFile(const std::filesystem::path& Path, std::string& Error);
    bool LoadMapFile(const std::filesystem::path& Path, std::string& Error);

    void ControllerMapChanged(const TParamCtrlMap& Map) override;
    bool VolumeByParameter() const { return VolumeByParam.load(); }
    bool PanByParameter() const { return PanByParam.load(); }

    std::uint64_t DroppedEvents() const { return Queue.DroppedCount(); }
    const TMidiMessageHandler& Decoder() const { return Handler; }

    // Program changes select programs; on unless the instance turns them off.
    bool ProgramChangesEnabled = true;

private:
    void ApplyTarget(const TParamCtrl& Target, const TMidiMessage& Message, float Y);
    void ApplyInternal(int Number, const TMidiMessage& Message, float Y);
    void Unmapped(const TMidiMessage& Message);
    void FeedEvent(const vst::VstMidiEvent& Event);

    TDSPPLuginX& Plugin;
    TMidiEventQueue Queue;
    TMidiMessageHandler Handler;
    TMidiControllerState ControllerState;
    // Off while a reset runs the controller hook over every number.
    bool DerivationEnabled = true;
    int FeedPosition = 0;

    mutable std::recursive_mutex MapMutex;
    TParamCtrlMap Map;
    TMapSnapshots Snapshots;
    std::atomic<bool> VolumeByParam{false}, PanByParam{false};
};

} // namespace brindle
