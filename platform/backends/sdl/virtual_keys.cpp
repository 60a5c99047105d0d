/*
 * Maps an SDL keycode to the core's key number: letters, digits and F1 to F12 by their offset
 * within a run, the rest through a switch. It keeps no state, and left and right modifiers come
 * out as one code, as do the two Enter keys.
 */
#include "virtual_keys.h"

namespace vl::sdl {

// Key codes the core understands (the system's virtual-key numbers).
constexpr unsigned kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
                   kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                   kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E,
                   kVkF1 = 0x70;

unsigned virtual_key(SDL_Keycode k)
{
    // SDL's letter keycodes are lowercase ASCII while the result is uppercase: SDLK_c lies 2 past
    // SDLK_a and gives 'C'.
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + static_cast<unsigned>(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + static_cast<unsigned>(k - SDLK_0);
    // SDLK_F5 gives 0x70 + 4 = 0x74. SDL numbers F13 and up in a separate run, so they fall
    // through to 0.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return kVkF1 + static_cast<unsigned>(k - SDLK_F1);
    switch (k) {
    case SDLK_BACKSPACE:
        return kVkBack;
    case SDLK_TAB:
        return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return kVkMenu;
    case SDLK_ESCAPE:
        return kVkEscape;
    case SDLK_SPACE:
        return kVkSpace;
    case SDLK_PAGEUP:
        return kVkPrior;
    case SDLK_PAGEDOWN:
        return kVkNext;
    case SDLK_END:
        return kVkEnd;
    case SDLK_HOME:
        return kVkHome;
    case SDLK_LEFT:
        return kVkLeft;
    case SDLK_UP:
        return kVkUp;
    case SDLK_RIGHT:
        return kVkRight;
    case SDLK_DOWN:
        return kVkDown;
    case SDLK_INSERT:
        return kVkInsert;
    case SDLK_DELETE:
        return kVkDelete;
    default:
        return 0;
    }
}

}  // namespace vl::sdl
