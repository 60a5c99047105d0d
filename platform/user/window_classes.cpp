// Window classes: registration by name, look-up by name or atom.
#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

#include "user/window_manager.h"

namespace vl {
namespace {

struct ClassRegistry {
    std::deque<WindowClass> classes;  // a deque: class pointers stay valid
    std::vector<bool> registered;
    ATOM next_atom = 0xC000;  // where the system starts numbering registered classes
};

ClassRegistry& class_registry()
{
    static ClassRegistry r;
    return r;
}

bool same_name(std::string_view a, std::string_view b)
{
    // Class names compare without regard to ASCII case.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        return fold(x) == fold(y);
    });
}

}  // namespace

// A class by name or atom, registered by this instance.
const WindowClass* find_class(LPCSTR name, HINSTANCE instance)
{
    ClassRegistry& r = class_registry();
    for (std::size_t i = 0; i < r.classes.size(); ++i) {
        const WindowClass& c = r.classes[i];
        if (!r.registered[i] || c.instance != instance)
            continue;
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                                 : same_name(c.name, name))
            return &c;
    }
    return nullptr;
}

void reset_classes()
{
    ClassRegistry& r = class_registry();
    for (std::size_t i = 0; i < r.registered.size(); ++i)
        r.registered[i] = false;
}

}  // namespace vl

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || wc->cbClsExtra < 0 || wc->cbWndExtra < 0)
        return 0;
    if (!IS_INTRESOURCE(wc->lpszClassName) && wc->lpszClassName[0] == '\0')
        return 0;
    if (IS_INTRESOURCE(wc->lpszClassName))
        return 0;  // a class is registered by name; atoms are what registration gives back
    if (vl::find_class(wc->lpszClassName, wc->hInstance) != nullptr)
        return 0;

    auto& r = vl::class_registry();
    vl::WindowClass c;
    c.name = wc->lpszClassName;
    c.instance = wc->hInstance;
    c.atom = r.next_atom++;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.background = wc->hbrBackground;
    c.icon = wc->hIcon;
    c.icon_small = wc->hIconSm;
    r.classes.push_back(std::move(c));
    r.registered.push_back(true);
    return r.classes.back().atom;
}

}  // extern "C"
