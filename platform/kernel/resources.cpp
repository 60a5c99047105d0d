// The module registry: each module is a table of resource entries.
#include "vl/resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vl {
namespace {

// Module handles look like the image bases a loader hands out; they are only
// ever compared, never dereferenced.
constexpr std::uintptr_t kFirstModuleBase = 0x00400000;
// The first module gets 0x00400000, the second 0x00410000. Bases are not reused after
// unregister_module, so an old handle cannot come to mean a newer module.
constexpr std::uintptr_t kModuleStride = 0x00010000;

struct Module {
    std::uintptr_t base;
    // Only a view: the table must outlive its registration.
    std::span<const ResourceEntry> entries;
};

struct Registry {
    // Guards the three fields below; the functions that use the registry hold it throughout.
    std::mutex lock;
    std::vector<Module> modules;
    std::uintptr_t next_base = kFirstModuleBase;
    HMODULE main = nullptr;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Folds ASCII letters only, so the result does not depend on the locale.
char fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The caller must hold r.lock. The result points into the vector, so it is good only until a
// module is added or removed.
const Module* find_module(const Registry& r, HMODULE module)
{
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    for (const Module& m : r.modules) {
        if (m.base == base)
            return &m;
    }
    return nullptr;
}

}  // namespace

ResourceName ResourceName::from_api(LPCSTR p)
{
    // Must come first: such a pointer is a number in disguise and must not be read as a string.
    if (IS_INTRESOURCE(p))
        return ResourceName(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)));
    std::string_view s(p);
    if (s.size() > 1 && s.front() == '#') {
        std::uint32_t n = 0;
        for (char c : s.substr(1)) {
            // Testing n before it grows keeps it at or below 655359, so a long run of digits
            // cannot wrap round to a valid number. "#123" gives the number 123, while "#12a" and
            // "#70000" stay names.
            if (c < '0' || c > '9' || n > 0xFFFF)
                return ResourceName(s);
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (n <= 0xFFFF)
            return ResourceName(static_cast<std::uint16_t>(n));
    }
    return ResourceName(s);
}

bool operator==(const ResourceName& a, const ResourceName& b)
{
    if (a.is_number() != b.is_number())
        return false;
    if (a.is_number())
        return a.number == b.number;
    // Passing both ends makes names of different length unequal instead of reading past the
    // shorter one.
    return std::equal(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                      [](char x, char y) { return fold(x) == fold(y); });
}

HMODULE register_module(std::span<const ResourceEntry> entries)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const std::uintptr_t base = r.next_base;
    r.next_base += kModuleStride;
    r.modules.push_back(Module{base, entries});
    return reinterpret_cast<HMODULE>(base);
}

void unregister_module(HMODULE module)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    std::erase_if(r.modules, [base](const Module& m) { return m.base == base; });
    // Otherwise main_module would go on handing out a handle that finds nothing.
    if (r.main == module)
        r.main = nullptr;
}

void set_main_module(HMODULE module)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.main = module;
}

HMODULE main_module()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.main;
}

// A US English entry wins wherever it stands in the table; failing that, the first match in table
// order does. The result points into the registered table, not the registry, so it stays good
// after the lock is released.
const ResourceEntry* find_resource(HMODULE module, ResourceName type, ResourceName id)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const Module* m = find_module(r, module);
    if (m == nullptr)
        return nullptr;
    const ResourceEntry* first = nullptr;
    for (const ResourceEntry& e : m->entries) {
        if (!(e.type == type) || !(e.id == id))
            continue;
        if (e.language == kLangEnUs)
            return &e;
        if (first == nullptr)
            first = &e;
    }
    return first;
}

}  // namespace vl

// The native build knows its modules only by handle, so a name finds nothing.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    return lpModuleName == nullptr ? vl::main_module() : nullptr;
}
