// Resources of the native build: modules are tables of entries compiled into
// the program, looked up the way the loader looks up a module's resources.
// Native-only; the Windows build gets all of this from the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vl/win32.h"

namespace vl {

// Numeric resource types the program's modules carry.
inline constexpr std::uint16_t kRtBitmap = 2;
inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtGroupIcon = 14;

// English (United States): the language every resource of the program carries,
// and the one preferred when an id exists in several languages.
inline constexpr std::uint16_t kLangEnUs = 1033;

// A resource type or id: either a 16-bit number (what MAKEINTRESOURCE makes)
// or a name such as "WAVE". Names compare without regard to ASCII case.
struct ResourceName {
    std::uint16_t number = 0;  // meaningful when name is empty
    std::string_view name;

    constexpr ResourceName(std::uint16_t n) : number(n) {}
    constexpr ResourceName(std::string_view s) : name(s) {}
    constexpr ResourceName(const char* s) : name(s != nullptr ? s : "") {}

    constexpr bool is_number() const { return name.empty(); }

    // What a program passes as LPCSTR: a MAKEINTRESOURCE value, a name, or
    // "#123", which means the number 123. A null pointer reads as number 0.
    static ResourceName from_api(LPCSTR p);
};

bool operator==(const ResourceName& a, const ResourceName& b);

// One resource: its bytes exactly as the resource compiler would store them
// (a bitmap as a packed DIB without file header, a sound as the whole RIFF file,
// an icon split into RT_ICON images and an RT_GROUP_ICON directory).
struct ResourceEntry {
    ResourceName type;
    ResourceName id;
    std::uint16_t language = kLangEnUs;
    std::span<const std::byte> bytes;
};

// Makes `entries` a module and returns its handle, never null. The entries and
// the bytes they point to must outlive the module; they are not copied.
HMODULE register_module(std::span<const ResourceEntry> entries);

// Forgets a module; its handle stays invalid afterwards (handles are not reused).
void unregister_module(HMODULE module);

// The module the process was started from: what GetModuleHandleA(NULL)
// returns and where PlaySoundA looks when given a null module. Null until set.
void set_main_module(HMODULE module);
HMODULE main_module();

// The entry of `module` with this type and id, in English (United States) if
// present, otherwise the first entry with that type and id. Null for an
// unregistered or null module, or a type or id the module does not hold.
const ResourceEntry* find_resource(HMODULE module, ResourceName type, ResourceName id);

}  // namespace vl

// The program's own resources (the bitmaps, the sound and the icon), compiled
// into the program from the files in res/ by the vl_program_resources library.
std::span<const vl::ResourceEntry> vl_program_resources();
