/*
 * Implements the ring with three running counters under one mutex. A piece's slot is its count
 * modulo the ring size, so the counters only grow and never wrap. Each change notifies all waiters
 * outside the lock, and each wait rechecks its own predicate.
 */
#include "tools/brindle/PieceRing.h"

namespace brindle::cli {

TPieceRing::TPieceRing(int Count, std::size_t Samples)
    : Buffers(std::make_unique_for_overwrite<float[]>(std::size_t(Count) * Samples)),
      Pieces(std::size_t(Count)) {
    for (std::size_t i = 0; i < Pieces.size(); ++i)
        Pieces[i].Samples = Buffers.get() + i * Samples;
}

// Setting Stopped and waking every waiter makes a worker blocked in Empty or Full return, so the
// join cannot hang.
TPieceRing::~TPieceRing() {
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Stopped = true;
    }
    Changed.notify_all();
    if (Worker.joinable())
        Worker.join();
}

void TPieceRing::Start(std::function<void()> Work) {
    Worker = std::thread([this, work = std::move(Work)] { RunWorker(work); });
}

void TPieceRing::RunWorker(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Failure = std::current_exception();
        }
        Changed.notify_all();
    }
}

void TPieceRing::ThrowFailure() const {
    if (Failure)
        std::rethrow_exception(Failure);
}

float* TPieceRing::Empty() {
    std::unique_lock<std::mutex> hold(Lock);
    const auto size = (long long)Pieces.size();
    // A buffer is free while fewer than size pieces are handed and not yet freed. With 4 buffers,
    // Handed 6 and Freed 2, the filler waits.
    Changed.wait(hold, [&] { return Stopped || Failure || Handed - Freed < size; });
    ThrowFailure();
    return Stopped ? nullptr : Pieces[std::size_t(Handed % size)].Samples;
}

void TPieceRing::Hand(long long Frames, bool Last) {
    {
        const std::lock_guard<std::mutex> hold(Lock);
        ThrowFailure();
        TPiece& piece = Pieces[std::size_t(Handed % (long long)Pieces.size())];
        piece.Frames = Frames;
        piece.Last = Last;
        ++Handed;
    }
    Changed.notify_all();
}

const TPieceRing::TPiece* TPieceRing::Full() {
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [&] { return Stopped || Failure || Taken < Handed; });
    if (Stopped)
        return nullptr;
    // Pieces handed before a failure are still given out, and the failure is thrown once none is
    // left.
    if (Taken == Handed)
        ThrowFailure();
    return &Pieces[std::size_t(Taken++ % (long long)Pieces.size())];
}

void TPieceRing::Free() {
    {
        const std::lock_guard<std::mutex> hold(Lock);
        ++Freed;
    }
    Changed.notify_all();
}

void TPieceRing::Finish() {
    if (Worker.joinable())
        Worker.join();
    const std::lock_guard<std::mutex> hold(Lock);
    ThrowFailure();
}

} // namespace brindle::cli
