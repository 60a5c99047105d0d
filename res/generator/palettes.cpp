/*
 * Supplies the two colour tables, each a cube palette built from six ascending levels for every
 * channel.
 */
#include "assets.h"

namespace gen {

Palette strip_palette()
{
    return make_cube_palette(
        {{88, 127, 168, 207, 246, 255}, {60, 99, 140, 179, 218, 255}, {60, 99, 140, 179, 218, 255}});
}

Palette backdrop_palette()
{
    return make_cube_palette(
        {{69, 126, 170, 208, 242, 255}, {0, 95, 145, 186, 222, 255}, {66, 124, 169, 207, 241, 255}});
}

}  // namespace gen
