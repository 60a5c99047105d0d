// PlaySoundA: finds the sound (a "WAVE" resource or a RIFF image in memory),
// opens the back end's audio device in the sound's own format and lets the
// mixer feed it. With no device the call is silent and says FALSE; nothing
// else is affected.
#include <optional>

#include "base/bytes.h"
#include "formats/wave.h"
#include "mm/ding.h"
#include "mm/sound_service.h"
#include "vl/resources.h"

namespace vl {
namespace {

std::optional<Wave> find_sound(LPCSTR sound, HMODULE module, DWORD flags)
{
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        const ResourceEntry* entry = find_resource(module != nullptr ? module : main_module(), ResourceName("WAVE"),
                                                   ResourceName::from_api(sound));
        if (entry == nullptr)
            return std::nullopt;
        return read_wave(entry->bytes);
    }
    if ((flags & SND_MEMORY) != 0) {
        // An image in memory carries its own length in the RIFF header.
        const auto* p = reinterpret_cast<const std::byte*>(sound);
        const ByteReader header(std::span(p, 8));
        if (!header.tag_is(0, "RIFF"))
            return std::nullopt;
        return read_wave(std::span(p, std::size_t{header.u32(4)} + 8));
    }
    // Sound files and the system's named sounds are not kept by this
    // platform: such a name is a sound that cannot be found.
    return std::nullopt;
}

}  // namespace
}  // namespace vl

using namespace vl;

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound)
{
    SoundService& s = sound_service();
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        s.close();
        return TRUE;
    }
    // A loop has to run in the background; played in the caller's time it
    // would never return.
    if ((fdwSound & SND_LOOP) != 0 && (fdwSound & SND_ASYNC) == 0)
        return FALSE;
    if ((fdwSound & SND_NOSTOP) != 0 && s.mixer().playing())
        return FALSE;

    std::optional<Wave> wave = find_sound(pszSound, hmod, fdwSound);
    bool loop = (fdwSound & SND_LOOP) != 0;
    if (!wave) {
        s.mixer().stop();
        if ((fdwSound & SND_NODEFAULT) != 0)
            return FALSE;
        // The stand-in is played once, however the missing sound was asked for.
        wave = read_wave(default_sound_file());
        loop = false;
    }

    if (!s.play(*wave, loop))
        return FALSE;
    if ((fdwSound & SND_ASYNC) == 0)
        s.mixer().wait_until_done();
    return TRUE;
}
