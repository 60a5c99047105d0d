// Finding a window icon in a module: its group directory, the image nearest
// the size asked for, decoded.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/icon_resource.h"
#include "vl/win32.h"

namespace vl {

// Looks the group up in `module`, picks the image nearest `size` and decodes
// it. Empty when the module lacks the group or its image, or either is bad.
std::optional<IconPicture> load_icon_picture(HMODULE module, LPCSTR group_name, std::int32_t size);

}  // namespace vl
