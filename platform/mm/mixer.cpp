/*
 * Feeds one borrowed clip to the audio device piece by piece. start sets the clip and its
 * position, and each fill copies on from there until the buffer is full or the clip ends. One
 * mutex guards all the state, and a stop or the end of an unlooped clip wakes whoever blocks in
 * wait_until_done.
 */
#include "mm/mixer.h"

#include <algorithm>
#include <cstring>

namespace vl {

void SoundMixer::start(std::span<const std::byte> samples, std::byte silence, bool loop)
{
    std::lock_guard lock(mutex_);
    clip_ = samples;
    position_ = 0;
    silence_ = silence;
    loop_ = loop;
    playing_ = true;
}

void SoundMixer::stop()
{
    std::lock_guard lock(mutex_);
    playing_ = false;
    clip_ = {};
    position_ = 0;
    done_.notify_all();
}

void SoundMixer::rewind()
{
    std::lock_guard lock(mutex_);
    position_ = 0;
}

bool SoundMixer::playing() const
{
    std::lock_guard lock(mutex_);
    return playing_;
}

void SoundMixer::fill(std::span<std::byte> out)
{
    std::lock_guard lock(mutex_);
    std::size_t done = 0;
    // An empty clip would never advance: it counts as played at once.
    if (playing_ && clip_.empty()) {
        playing_ = false;
        done_.notify_all();
    }
    while (playing_ && done < out.size()) {
        // With a looped 10-byte clip at position 8 and 6 bytes wanted, this copies 2, wraps, then
        // copies 4.
        const std::size_t n = std::min(out.size() - done, clip_.size() - position_);
        std::memcpy(out.data() + done, clip_.data() + position_, n);
        done += n;
        position_ += n;
        if (position_ == clip_.size()) {
            if (loop_) {
                position_ = 0;
            } else {
                playing_ = false;
                done_.notify_all();
            }
        }
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), silence_);
}

void SoundMixer::wait_until_done()
{
    std::unique_lock lock(mutex_);
    // A loop has no end to wait for, so it returns at once.
    done_.wait(lock, [this] { return !playing_ || loop_; });
}

}  // namespace vl
