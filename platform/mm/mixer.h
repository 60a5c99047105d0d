// The mixer the audio device pulls from: one clip at a time, played once or
// looped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>

namespace vl {

// Feeds the audio device from one clip of whole frames in the device's own
// format. Looping wraps inside a single pull, so the clip repeats back to back
// with no sample dropped or added at the seam. Thread-safe: start and stop
// come from the program's thread, fill from the audio thread.
class SoundMixer {
public:
    // Plays `samples` (which must outlive the playing) from the start. `silence`
    // is the byte value of a zero sample: 0x80 for 8-bit unsigned, 0 for 16-bit.
    void start(std::span<const std::byte> samples, std::byte silence, bool loop);
    void stop();
    bool playing() const;
    // A new device after a lost one: what plays goes on from its start.
    void rewind();

    // Writes the next out.size() bytes: the clip where it plays, silence after.
    void fill(std::span<std::byte> out);

    // Blocks until a clip started without looping has been pulled to its end,
    // or until stop.
    void wait_until_done();

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::span<const std::byte> clip_;
    std::size_t position_ = 0;
    std::byte silence_{0x80};
    bool loop_ = false;
    bool playing_ = false;
};

}  // namespace vl
