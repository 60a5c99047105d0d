// Windows: system icons and cursors, and a module's icon group as the
// window's icon.
#include "wm_fixture.h"

#include <string>

#include "resource_fixtures.h"
#include "vl/resources.h"

namespace wm_test {
namespace {

// ---------------------------------------------------------------- icons and cursors
TEST_F(WindowManagerTest, SystemIconsAndCursorsAreShared)
{
    HICON logo = LoadIconA(nullptr, IDI_WINLOGO);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_WINLOGO), logo);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), logo);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "no such icon"), nullptr);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    // Compared as plain addresses, so the check doesn't depend on whether icon and cursor handles
    // are the same type.
    EXPECT_NE(reinterpret_cast<void*>(arrow), reinterpret_cast<void*>(logo));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
}

TEST_F(WindowManagerTest, AModulesIconGroupBecomesTheWindowsIcon)
{
    // A 16 x 16 icon, so it cannot be mistaken for a 32 x 32 system icon.
    const std::vector<std::uint32_t> palette{0x000000, 0xFFFFFF};
    // Every pixel is palette entry 1, which is white, and a mask of zeros leaves the whole image
    // opaque.
    const std::vector<std::uint32_t> pixels(16 * 16, 1);
    const std::vector<std::uint32_t> mask(16 * 16, 0);
    const vl::test::Bytes image = vl::test::make_icon_image(16, 1, palette, pixels, mask);
    const vl::test::Bytes group =
        vl::test::make_icon_group({{16, 16, 2, 1, static_cast<std::uint32_t>(image.size()), 1}});
    // An icon takes two entries: the group lists the images there are, and its last number, 1, is
    // the id of the image entry. Programs load by the group's id, 32512, and never name the
    // image's id.
    const vl::ResourceEntry entries[] = {
        {vl::kRtIcon, std::uint16_t{1}, vl::kLangEnUs, image},
        {vl::kRtGroupIcon, std::uint16_t{32512}, vl::kLangEnUs, group},
    };
    const HMODULE module = vl::register_module(entries);
    HICON own = LoadIconA(module, MAKEINTRESOURCEA(32512));
    ASSERT_NE(own, nullptr);
    // A module's icon is shared like a system one: a second load gives the same handle.
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(32512)), own);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), own);  // the same number without a module is the system's
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(32513)), nullptr);

    struct Case {
        const char* name;
        HICON large, small;
        int expected_size;  // 0: no icon
    };
    // The sizes tell which icon was used, as the module's is 16 and the system's 32. The first
    // case sets both, so 16 shows that the small icon is preferred; the second shows the large one
    // filling in when there is no small one.
    const Case cases[] = {
        {"small icon from the module", LoadIconA(nullptr, IDI_WINLOGO), own, 16},
        {"large icon only", LoadIconA(nullptr, IDI_WINLOGO), nullptr, 32},
        {"none", nullptr, nullptr, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A class name can be registered only once, so the counter gives each case its own.
        const std::string cls = "icon " + std::to_string(n++);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = test_proc;
        wc.lpszClassName = cls.c_str();
        wc.hIcon = c.large;
        wc.hIconSm = c.small;
        ASSERT_NE(RegisterClassExA(&wc), 0);
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 320, 750, cls.c_str());
        EXPECT_EQ(vl::headless::native_window(hwnd)->icon_width, c.expected_size) << c.name;
        EXPECT_EQ(vl::headless::native_window(hwnd)->icon_height, c.expected_size) << c.name;
    }
    // This comes after the last case because the icon handle belongs to the module, and the first
    // case's class and window use it.
    vl::unregister_module(module);
}

}  // namespace
}  // namespace wm_test
