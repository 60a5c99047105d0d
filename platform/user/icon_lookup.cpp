/*
 * Resolves an icon through two resource lookups, first the group directory and then the image
 * whose id the chosen entry gives, returning nullopt at the first step that fails.
 */
#include "user/icon_lookup.h"

#include <vector>

#include "vl/resources.h"

namespace vl {

std::optional<IconPicture> load_icon_picture(HMODULE module, LPCSTR group_name, std::int32_t size)
{
    const ResourceEntry* group = find_resource(module, kRtGroupIcon, ResourceName::from_api(group_name));
    if (group == nullptr)
        return std::nullopt;
    const std::optional<std::vector<IconDirEntry>> entries = read_icon_group(group->bytes);
    if (!entries)
        return std::nullopt;
    const IconDirEntry& chosen = choose_icon(*entries, size);
    // The group holds only ids; the pixels are a separate resource.
    const ResourceEntry* image = find_resource(module, kRtIcon, chosen.id);
    if (image == nullptr)
        return std::nullopt;
    return read_icon_image(image->bytes);
}

}  // namespace vl
