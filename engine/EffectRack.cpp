#include "engine/EffectRack.h"

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

// Order positions after construction: reverb, distortion, chorus, XFilter, delay, phaser, EQ.
constexpr std::array<TParamUnit, TEffectRack::kUnitCount> kInitialOrder = {
    TParamUnit::Reverb, TParamUnit::Distortion, TParamUnit::Chorus, TParamUnit::XFilter,
    TParamUnit::Delay,  TParamUnit::Phaser,     TParamUnit::EQ,
};

} // namespace

TEffectRack::TEffectRack(const std::int32_t& tailCounter)
    : TailCounter(tailCounter), Order(kInitialOrder) {
    Recreate();
    ResizeScratch(DefaultRateInfo.BufferLength);
}

void TEffectRack::Recreate() {
    for (auto& lfo : Lfos) {
        lfo = std::make_unique<TDSPOscillator>();
        lfo->SetRateInfo(&ControlRateInfo);
    }
    Reverb = std::make_unique<TDSPReverbX>();
    Reverb->AttachSilentBlocks(TailCounter);
    Distortion = std::make_unique<TDSPXDistortion>();
    Chorus = std::make_unique<TDSPXChorus>();
    XFilter = std::make_unique<TDSPXXFilter>();
    Delay = std::make_unique<TDSPXDelay>();
    Phaser = std::make_unique<TDSPXPhaser>();
    Eq = std::make_unique<TDSPXEq>();
}

void TEffectRack::SetRateInfo(TDSPRateInfo* info, float tempo) {
    for (TParamUnit unit : kInitialOrder) {
        TDSPStereoEffect* effect = Unit(unit);
        effect->SetRateInfo(info);
        // Before a host has reported a tempo there is none to hand on: a tempo of 0 would
        // shrink every tick length to nothing, so the units keep their own until then.
        if (tempo > 0.0f)
            effect->SetTempo(tempo);
    }
    for (auto& lfo : Lfos)
        lfo->SetRateInfo(&ControlRateInfo);
    OutFilterL.SetRateInfo(info);
    OutFilterR.SetRateInfo(info);
    ResizeScratch(info->BufferLength);
}

void TEffectRack::ResizeScratch(int length) {
    for (std::vector<double>* buffer : {&SumLeft, &SumRight, &ScratchLeft, &ScratchRight})
        buffer->assign(std::size_t(length), 0.0);
}

void TEffectRack::SetTempo(float tempo) {
    for (TParamUnit unit : kInitialOrder)
        Unit(unit)->SetTempo(tempo);
}

void TEffectRack::ClearAllStates() {
    for (TParamUnit unit : kInitialOrder)
        Unit(unit)->ClearState();
}

void TEffectRack::RestartSignal() {
    for (TParamUnit unit : kInitialOrder) {
        Unit(unit)->ResetSignal();
        Unit(unit)->Restart();
    }
    for (auto& lfo : Lfos)
        lfo->Restart();
    OutFilterL.Clear();
    OutFilterR.Clear();
}

TDSPStereoEffect* TEffectRack::Unit(TParamUnit unit) const {
    switch (unit) {
    case TParamUnit::Reverb:
        return Reverb.get();
    case TParamUnit::Distortion:
        return Distortion.get();
    case TParamUnit::Phaser:
        return Phaser.get();
    case TParamUnit::Delay:
        return Delay.get();
    case TParamUnit::Chorus:
        return Chorus.get();
    case TParamUnit::XFilter:
        return XFilter.get();
    case TParamUnit::EQ:
        return Eq.get();
    case TParamUnit::Engine:
        break;
    }
    return nullptr;
}

int TEffectRack::PositionOf(TParamUnit unit) const {
    const auto it = std::find(Order.begin(), Order.end(), unit);
    return it == Order.end() ? -1 : int(it - Order.begin());
}

int TEffectRack::MoveUnit(TParamUnit unit, int position) {
    const int from = PositionOf(unit);
    if (from < 0 || position < 0 || position >= kUnitCount || from == position)
        return -1;
    std::swap(Order[std::size_t(from)], Order[std::size_t(position)]);
    return from;
}

void TEffectRack::ProcessSeries(double* left, double* right) {
    for (TParamUnit unit : Order) {
        TDSPStereoEffect* effect = Unit(unit);
        if (effect->Enabled)
            effect->Run(left, right);
    }
}

void TEffectRack::ProcessParallel(double* left, double* right) {
    const int n = Reverb->RateInfo->MsLength;
    const std::size_t bytes = std::size_t(n) * sizeof(double);
    std::fill_n(SumLeft.data(), n, 0.0);
    std::fill_n(SumRight.data(), n, 0.0);
    bool any = false;
    for (TParamUnit unit : Order) {
        TDSPStereoEffect* effect = Unit(unit);
        if (!effect->Enabled)
            continue;
        any = true;
        std::memcpy(ScratchLeft.data(), left, bytes);
        std::memcpy(ScratchRight.data(), right, bytes);
        effect->Run(ScratchLeft.data(), ScratchRight.data());
        for (int i = 0; i < n; ++i) {
            SumLeft[std::size_t(i)] += ScratchLeft[std::size_t(i)];
            SumRight[std::size_t(i)] += ScratchRight[std::size_t(i)];
        }
    }
    if (any) {
        std::memcpy(left, SumLeft.data(), bytes);
        std::memcpy(right, SumRight.data(), bytes);
    }
}

void TEffectRack::Upkeep() {
    for (TDSPMultiFilter* filter :
         {&OutFilterL, &OutFilterR, &Reverb->Filter1, &Reverb->Filter2, &Distortion->FilterL1,
          &Distortion->FilterL2, &Distortion->FilterR1, &Distortion->FilterR2, &Delay->FilterL,
          &Delay->FilterR})
        filter->Upkeep();
    for (auto* slots : {&XFilter->SlotsL, &XFilter->SlotsR})
        for (auto& slot : *slots)
            slot.Filter.Upkeep();
    for (auto& lfo : Lfos)
        lfo->Upkeep();
    for (int i = 0; i < 4; ++i)
        Chorus->GetLfo(i).Upkeep();
    for (int i = 0; i < 2; ++i)
        Phaser->GetLfo(i).Upkeep();
}

} // namespace brindle
