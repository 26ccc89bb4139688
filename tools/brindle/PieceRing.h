#pragma once
// The one way `render`'s file work crosses to a thread of its own: a fixed ring of piece buffers
// between the block loop and a worker thread that reads the input ahead of it or writes the
// output behind it. One side fills the next free buffer and hands it on; the other takes the
// pieces in the order handed, uses them and frees them, oldest first. A side waits (on a
// condition variable, never spinning) only when the ring leaves it nothing to do. What the
// worker throws is kept and thrown again on the loop's side; the worker is joined before the
// ring goes, on every path. The plug-in never runs on the worker.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brindle::cli {

class TPieceRing {
public:
    struct TPiece {
        float* Samples = nullptr; // the buffer, Samples floats long
        long long Frames = 0;     // what the filling side put in it
        bool Last = false;        // no piece follows
    };

    // Count buffers of Samples floats each, left unset.
    TPieceRing(int Count, std::size_t Samples);
    // Stops the worker (it returns from its next wait, or after the piece in hand) and joins it.
    ~TPieceRing();
    TPieceRing(const TPieceRing&) = delete;
    TPieceRing& operator=(const TPieceRing&) = delete;

    // Runs Work on the worker thread. An exception it throws is kept for the loop's side.
    void Start(std::function<void()> Work);

    // The filling side. The next buffer to fill, once one is free (it stays the next until
    // handed); nullptr once the ring is stopped. Throws what the worker threw.
    float* Empty();
    // Hands the buffer Empty gave, with the frames put in it. Throws what the worker threw.
    void Hand(long long Frames, bool Last);

    // The using side. The oldest piece handed and not yet taken, once there is one; nullptr
    // once the ring is stopped. Throws what the worker threw when no piece is left before it.
    const TPiece* Full();
    // Frees the oldest piece taken; its buffer may be filled again.
    void Free();

    // Joins the worker, which must return of itself (after the last piece), and throws what it
    // threw.
    void Finish();

private:
    void RunWorker(const std::function<void()>& work);
    // With the lock held.
    void ThrowFailure() const;

    std::unique_ptr<float[]> Buffers;
    std::vector<TPiece> Pieces;
    std::mutex Lock;
    std::condition_variable Changed;
    // Pieces counted since the start: Freed <= Taken <= Handed, Handed - Freed <= Pieces.size().
    long long Handed = 0, Taken = 0, Freed = 0;
    bool Stopped = false;
    std::exception_ptr Failure; // what the worker threw
    std::thread Worker;
};

} // namespace brindle::cli
