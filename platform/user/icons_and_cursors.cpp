// Icons and cursors. With a null module LoadIconA gives the system's shared
// icons (drawn here, in code) and LoadCursorA the shared arrow; with a module
// LoadIconA decodes the module's icon group. Loading the same icon twice gives
// the same handle, and icons live as long as the process, as shared icons do.
#include <string>
#include <vector>

#include "base/handles.h"
#include "formats/icon_resource.h"
#include "user/icon_lookup.h"
#include "vl/resources.h"
#include "user/window_manager.h"

namespace vl {
namespace {

// System icons and cursors are numbered from here.
constexpr WORD kFirstSystemIcon = 32512;  // IDI_APPLICATION
constexpr WORD kLastSystemIcon = 32518;
constexpr WORD kFirstSystemCursor = 32512;  // IDC_ARROW
constexpr WORD kLastSystemCursor = 32651;
// The size a window icon is decoded at.
constexpr std::int32_t kIconSize = 32;

struct Icon {
    HMODULE module = nullptr;
    std::uint16_t number = 0;
    std::string name;
    IconPicture picture;
};

struct Cursor {
    WORD id = 0;
};

struct Tables {
    HandleTable<Icon> icons{HandleKind::Icon};
    HandleTable<Cursor> cursors{HandleKind::Cursor};
};

Tables& tables()
{
    static Tables t;
    return t;
}

// A system icon: a small window, its title bar in a colour of its own so the
// icons tell apart, on a transparent ground.
IconPicture draw_system_icon(WORD id)
{
    static constexpr std::uint32_t kTitleColours[] = {
        0xFF2F5FBF,  // application
        0xFFC03030,  // hand
        0xFF3070C0,  // question
        0xFFD0A020,  // exclamation
        0xFF3090D0,  // asterisk
        0xFF208060,  // logo
        0xFF6050B0,  // shield
    };
    const std::uint32_t title = kTitleColours[id - kFirstSystemIcon];
    constexpr std::uint32_t kOutline = 0xFF202020;
    constexpr std::uint32_t kPane = 0xFFFFFFFF;
    constexpr std::uint32_t kClear = 0x00000000;

    IconPicture p;
    p.width = kIconSize;
    p.height = kIconSize;
    p.pixels.assign(static_cast<std::size_t>(kIconSize) * kIconSize, kClear);
    for (int y = 3; y < 29; ++y) {
        for (int x = 2; x < 30; ++x) {
            const bool edge = y == 3 || y == 28 || x == 2 || x == 29;
            std::uint32_t c = kPane;
            if (edge)
                c = kOutline;
            else if (y < 10)
                c = title;
            p.pixels[static_cast<std::size_t>(y) * kIconSize + static_cast<std::size_t>(x)] = c;
        }
    }
    return p;
}

bool same_icon(const Icon& icon, HMODULE module, const ResourceName& name)
{
    if (icon.module != module)
        return false;
    return name.is_number() ? icon.name.empty() && icon.number == name.number : ResourceName(icon.name) == name;
}

HICON find_loaded(HMODULE module, const ResourceName& name)
{
    HICON found = nullptr;
    tables().icons.for_each([&](std::uintptr_t value, const Icon& icon) {
        if (found == nullptr && same_icon(icon, module, name))
            found = to_handle<HICON>(value);
    });
    return found;
}

}  // namespace

const IconPicture* icon_picture(HICON icon)
{
    const Icon* i = tables().icons.resolve(icon);
    return i ? &i->picture : nullptr;
}

}  // namespace vl

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    if (lpIconName == nullptr)
        return nullptr;
    const vl::ResourceName name = vl::ResourceName::from_api(lpIconName);
    if (HICON loaded = vl::find_loaded(hInstance, name))
        return loaded;

    vl::Icon icon;
    icon.module = hInstance;
    icon.number = name.number;
    icon.name = std::string(name.name);
    if (hInstance == nullptr) {
        if (!name.is_number() || name.number < vl::kFirstSystemIcon || name.number > vl::kLastSystemIcon)
            return nullptr;
        icon.picture = vl::draw_system_icon(name.number);
    } else {
        auto picture = vl::load_icon_picture(hInstance, lpIconName, vl::kIconSize);
        if (!picture)
            return nullptr;
        icon.picture = std::move(*picture);
    }
    return vl::to_handle<HICON>(vl::tables().icons.insert(std::move(icon)));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    // Only the system's cursors exist: no module carries cursor resources.
    if (hInstance != nullptr || !IS_INTRESOURCE(lpCursorName))
        return nullptr;
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(lpCursorName));
    if (id < vl::kFirstSystemCursor || id > vl::kLastSystemCursor)
        return nullptr;
    auto& cursors = vl::tables().cursors;
    HCURSOR found = nullptr;
    cursors.for_each([&](std::uintptr_t value, const vl::Cursor& c) {
        if (found == nullptr && c.id == id)
            found = vl::to_handle<HCURSOR>(value);
    });
    if (found != nullptr)
        return found;
    return vl::to_handle<HCURSOR>(cursors.insert(vl::Cursor{id}));
}

}  // extern "C"
