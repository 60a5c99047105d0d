// Runs the real program (WinMain and its window procedure) on the headless
// back end: a module of synthetic pictures in the program's layouts (any of
// them may be left out) with the program's own sound and icon, a scripted
// user, and a look at the program's state at chosen moments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "app/main_window.h"
#include "program_start.h"
#include "program_teardown.h"
#include "render/animator.h"
#include "render/back_buffer.h"
#include "res/resource.h"
#include "scene_fixture.h"
#include "vl/diagnostics.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/resources.h"

namespace app_test {

using vl::headless::Millis;
using namespace std::chrono_literals;
namespace headless = vl::headless;
namespace diag = vl::diagnostics;

inline constexpr char kBoxText101[] = "Can't find the tile bitmap!";
inline constexpr char kBoxText103[] = "Can't find the tile bitmap2!";

// The two animation offsets, stepped by the rule of the animation: wrap when
// past the limit, draw, then advance.
struct Offsets {
    LONG frameY = 0;
    LONG backdropX = 0;

    // The offsets the next tick draws with, and after it.
    Offsets drawn() const { return Offsets{frameY > 1300 ? 0 : frameY, backdropX > 280 ? 0 : backdropX}; }
    Offsets next() const
    {
        const Offsets d = drawn();
        return Offsets{d.frameY + 200, d.backdropX + 20};
    }
    bool operator==(const Offsets&) const = default;
};

inline Offsets current_offsets()
{
    return Offsets{g_frameY, g_backdropX};
}

inline Offsets after_steps(int n)
{
    Offsets o;
    for (int i = 0; i < n; ++i)
        o = o.next();
    return o;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Options options;
        options.keep_presented = true;
        options.lend_client_buffers = true;  // the window's pixels live where the screen reads, as on a desktop
        headless::install(options);
        g_backBuffer = BackBuffer{};
        g_hbmFrames = g_hbmFrameMask = g_hbmBackdrop = nullptr;
        g_frameY = 0;
        g_backdropX = 0;
        strip_dib_ = scene::pack_dib24(sources_.strip);
        mask_dib_ = scene::pack_dib1(sources_.mask);
        backdrop_dib_ = scene::pack_dib24(sources_.backdrop);
        baseline_ = diag::live_objects();
        module_ = nullptr;
        main_ = nullptr;
        watch_ = nullptr;
    }

    void TearDown() override
    {
        headless::on_message(nullptr);
        headless::stop_message_log();
        // The program leaves its back buffer to the end of the process; this
        // process goes on to the next test.
        test_support::release_back_buffer();
        if (module_ != nullptr)
            vl::unregister_module(module_);
        module_ = nullptr;
        vl::set_main_module(nullptr);
    }

    // The program's module: the three pictures but those left out, and the
    // program's own sound and icon.
    void make_module(std::set<int> leave_out = {})
    {
        entries_.clear();
        const std::pair<int, const std::vector<std::byte>*> pictures[] = {
            {IDB_FRAME_STRIP, &strip_dib_}, {IDB_FRAME_MASK, &mask_dib_}, {IDB_BACKDROP, &backdrop_dib_}};
        for (const auto& [id, dib] : pictures)
            if (!leave_out.contains(id))
                entries_.push_back(
                    vl::ResourceEntry{vl::kRtBitmap, static_cast<std::uint16_t>(id), vl::kLangEnUs, *dib});
        for (const vl::ResourceEntry& e : vl_program_resources())
            if (!(e.type == vl::ResourceName(vl::kRtBitmap)))
                entries_.push_back(e);
        module_ = vl::register_module(entries_);
    }

    // The program as the start-up runs it; every message to a window procedure
    // is logged, and `watch` sees each before the procedure does.
    int run(int show = SW_SHOWDEFAULT, const char* command_line = "")
    {
        if (module_ == nullptr)
            make_module();
        headless::start_message_log();
        headless::on_message([this](const headless::LoggedMessage& m) {
            if (m.message == WM_CREATE && main_ == nullptr)
                main_ = m.hwnd;
            if (watch_)
                watch_(m);
        });
        return test_support::run_program(module_, show, command_line);
    }

    std::vector<headless::LoggedMessage> logged(UINT message) const
    {
        std::vector<headless::LoggedMessage> out;
        for (const auto& m : headless::message_log())
            if (m.hwnd == main_ && m.message == message)
                out.push_back(m);
        return out;
    }

    std::vector<UINT> messages() const
    {
        std::vector<UINT> out;
        for (const auto& m : headless::message_log())
            if (m.hwnd == main_)
                out.push_back(m.message);
        return out;
    }

    // What the window shows now, and what it must show after a tick drawn
    // with `o` at the client size over a back buffer holding d0.
    scene::Picture window() const { return scene::read_window(main_); }
    scene::Picture expected(Offsets o, int cw, int ch, std::uint32_t d0) const
    {
        const Offsets d = o.drawn();
        return scene::expected_window(sources_, cw, ch, d.frameY, d.backdropX, d0,
                                      scene::Picture(cw, ch, scene::kWhite));
    }

    static bool all_white(const scene::Picture& p)
    {
        return p.width > 0 && std::ranges::all_of(p.rgb, [](std::uint32_t c) { return c == scene::kWhite; });
    }

    // The picture the back end last put on screen.
    scene::Picture presented() const
    {
        const auto w = headless::native_window(main_);
        if (!w)
            return scene::Picture(0, 0, scene::kWhite);
        scene::Picture p(w->presented_width, w->presented_height, scene::kWhite);
        for (std::size_t i = 0; i < w->presented.size(); ++i)
            p.rgb[i] = w->presented[i] & scene::kWhite;
        return p;
    }

    scene::Sources sources_ = scene::make_sources();
    std::vector<std::byte> strip_dib_, mask_dib_, backdrop_dib_;
    std::vector<vl::ResourceEntry> entries_;
    HMODULE module_ = nullptr;
    HWND main_ = nullptr;
    diag::ObjectCounts baseline_;
    std::function<void(const headless::LoggedMessage&)> watch_;
};

}  // namespace app_test
