// The hand-off between `render`'s block loop and its file threads: pieces pass whole and in order
// whichever side the worker is on, a worker's failure comes back on the loop's side with its
// message, and dropping the ring stops a worker that waits on either side.

#include "tools/brindle/PieceRing.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace brindle::cli {
namespace {

constexpr int kRingPieces = 3; // as the render's rings: the piece in use and two more
constexpr std::size_t kSamples = 256;
constexpr long long kPieces = 400;

// Sample S of piece P; no two pieces alike.
float SampleOf(long long piece, std::size_t s) {
    return float(piece * 1000 + (long long)s);
}

void FillPiece(float* buffer, long long piece) {
    for (std::size_t s = 0; s < kSamples; ++s)
        buffer[s] = SampleOf(piece, s);
}

bool Holds(const float* buffer, long long piece) {
    for (std::size_t s = 0; s < kSamples; ++s)
        if (buffer[s] != SampleOf(piece, s))
            return false;
    return true;
}

long long FramesOf(long long piece) {
    return piece % 50;
}

// Fills kPieces pieces, each through its whole buffer, the last marked. Now and then it lets
// the other side run, so each side is sometimes ahead.
void FillAll(TPieceRing& ring) {
    for (long long piece = 0; piece < kPieces; ++piece) {
        float* buffer = ring.Empty();
        if (!buffer)
            return;
        FillPiece(buffer, piece);
        if (piece % 7 == 0)
            std::this_thread::yield();
        ring.Hand(FramesOf(piece), piece == kPieces - 1);
    }
}

// Takes the pieces up to the last, holding each until the next is taken (as the read-ahead
// does), and counts those that were whole, in order, and still whole when freed.
long long UseAll(TPieceRing& ring) {
    long long whole = 0, number = 0;
    const TPieceRing::TPiece* held = nullptr;
    bool heldWhole = false;
    const auto release = [&] {
        whole += heldWhole && Holds(held->Samples, number - 1);
        ring.Free();
    };
    while (const TPieceRing::TPiece* piece = ring.Full()) {
        const bool taken = piece->Frames == FramesOf(number) && Holds(piece->Samples, number);
        if (held)
            release();
        if (number % 5 == 0)
            std::this_thread::yield();
        held = piece;
        heldWhole = taken;
        ++number;
        if (piece->Last)
            break;
    }
    if (held)
        release();
    return whole;
}

template <typename TCall> std::string FailureOf(TCall call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "nothing thrown";
}

TEST(PieceRing, PiecesPassWholeAndInOrderWhicheverSideTheWorkerIsOn) {
    for (const bool workerFills : {true, false}) {
        SCOPED_TRACE(workerFills ? "the worker fills" : "the worker uses");
        TPieceRing ring(kRingPieces, kSamples);
        long long whole = 0;
        if (workerFills) {
            ring.Start([&ring] { FillAll(ring); });
            whole = UseAll(ring);
        } else {
            ring.Start([&ring, &whole] { whole = UseAll(ring); });
            FillAll(ring);
        }
        ring.Finish();
        EXPECT_EQ(whole, kPieces);
    }
}

// A worker reading ahead fails once it has filled the ring: the loop gets the pieces it handed,
// then the failure, and Finish throws it again; so too when the worker has ended before the
// loop takes any piece.
TEST(PieceRing, AFillingWorkersFailureComesAfterThePiecesItHanded) {
    for (const bool workerEndsFirst : {false, true}) {
        SCOPED_TRACE(workerEndsFirst ? "the worker ends first" : "the pieces taken as they come");
        TPieceRing ring(kRingPieces, kSamples);
        ring.Start([&ring] {
            for (long long piece = 0; piece < kRingPieces; ++piece) {
                FillPiece(ring.Empty(), piece);
                ring.Hand(FramesOf(piece), false);
            }
            throw std::runtime_error("in.wav: read failed");
        });
        if (workerEndsFirst) {
            EXPECT_EQ(FailureOf([&] { ring.Finish(); }), "in.wav: read failed");
        }
        for (long long piece = 0; piece < kRingPieces; ++piece) {
            const TPieceRing::TPiece* taken = ring.Full();
            ASSERT_NE(taken, nullptr);
            EXPECT_TRUE(Holds(taken->Samples, piece)) << piece;
            ring.Free();
        }
        EXPECT_EQ(FailureOf([&] { ring.Full(); }), "in.wav: read failed");
        EXPECT_EQ(FailureOf([&] { ring.Finish(); }), "in.wav: read failed");
    }
}

// A worker writing behind fails on its third piece and frees it never: the loop, handing piece
// after piece, learns of it at a hand-off or while waiting for a buffer (the ring lets it be at
// most two pieces past the failed one), and Finish throws it again. The worker used no piece
// after it failed.
TEST(PieceRing, AUsingWorkersFailureStopsTheLoopAtItsNextHandOff) {
    const std::string message = "out.wav: write failed, the old file is unchanged (No space left "
                                "on device)";
    TPieceRing ring(kRingPieces, kSamples);
    int used = 0;
    ring.Start([&] {
        while (ring.Full()) {
            if (++used == 3)
                throw std::runtime_error(message);
            ring.Free();
        }
    });
    long long handed = 0;
    EXPECT_EQ(FailureOf([&] {
                  while (true) {
                      FillPiece(ring.Empty(), handed);
                      ring.Hand(FramesOf(handed), false);
                      ++handed;
                  }
              }),
              message);
    EXPECT_GE(handed, 3);
    EXPECT_LE(handed, 5);
    EXPECT_EQ(FailureOf([&] { ring.Finish(); }), message);
    EXPECT_EQ(used, 3);
}

// The render fails elsewhere and drops the ring while its worker waits for a free buffer (the
// loop takes nothing) or for a piece (the loop hands nothing more): the worker is woken, sees
// the ring stopped and returns, and the ring's end joins it.
TEST(PieceRing, DroppingItStopsAWorkerWaitingOnEitherSide) {
    for (const bool workerFills : {true, false}) {
        SCOPED_TRACE(workerFills ? "the worker fills" : "the worker uses");
        bool stopped = false;
        {
            TPieceRing ring(kRingPieces, kSamples);
            ring.Start([&] {
                if (workerFills)
                    while (ring.Empty())
                        ring.Hand(0, false);
                else
                    while (ring.Full())
                        ring.Free();
                stopped = true;
            });
            // Keeps the worker busy until it must wait: the ring full, or every piece used.
            for (int piece = 0; piece < kRingPieces; ++piece)
                if (workerFills) {
                    ASSERT_NE(ring.Full(), nullptr);
                } else {
                    ASSERT_NE(ring.Empty(), nullptr);
                    ring.Hand(0, false);
                }
        }
        EXPECT_TRUE(stopped);
    }
}

} // namespace
} // namespace brindle::cli
