// The audio-device service behind PlaySoundA: the mixer and the back end's
// device it feeds, opened in the format of the sound that plays.
#pragma once

#include <memory>

#include "formats/wave.h"
#include "mm/mixer.h"
#include "vl/backend.h"

namespace vl {

// The device stays open between sounds of one format; a sound of another
// format, or another back end, reopens it.
class SoundService {
public:
    SoundMixer& mixer() { return *mixer_; }

    // Plays `w` on a device in its format; false when no device opens.
    bool play(const Wave& w, bool loop);
    // Stops the sound and closes the device.
    void close();

private:
    // Shared with the pull callback, which may run until the stream is gone.
    std::shared_ptr<SoundMixer> mixer_ = std::make_shared<SoundMixer>();
    std::unique_ptr<AudioStream> stream_;
    Backend* owner_ = nullptr;
    AudioFormat format_;
};

// The one service, never destroyed at exit: its device is closed by
// shut_down_sound while the back end that opened it stands.
SoundService& sound_service();

// Stops playback and closes the audio device, so the next PlaySoundA opens
// it again on whatever back end is installed then. Called while the old back
// end, whose device it is, still stands.
void shut_down_sound();

}  // namespace vl
