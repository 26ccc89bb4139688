#pragma once
// Marks the thread that is running an audio block. Code reached from both a host thread and the
// audio thread (a filter slot's member exchange, a delay line's sizing) asks OnAudioThread to
// choose between allocating now and using memory prepared for it earlier.

namespace brindle {

// Whether the calling thread is inside an audio block.
bool OnAudioThread() noexcept;

// Marks the calling thread as running an audio block for the scope's lifetime (nests).
class TAudioThreadScope {
public:
    TAudioThreadScope() noexcept;
    ~TAudioThreadScope();
    TAudioThreadScope(const TAudioThreadScope&) = delete;
    TAudioThreadScope& operator=(const TAudioThreadScope&) = delete;

private:
    bool Previous;
};

} // namespace brindle
