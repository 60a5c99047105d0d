// The SDL back end's message boxes: a small SDL window each, modal for its
// owner, painted from the box's layout; OK by mouse, Enter, Space, Escape or
// its close box.
#include <algorithm>

#include "sdl_backend.h"

namespace vl::sdl {

void SdlBackend::show_message_box(int box, HWND owner, std::string_view caption, std::string_view text)
{
    display_touched_ = true;
    auto b = std::make_unique<Box>();
    b->id = box;
    b->owner = owner;
    b->units = units_;
    b->layout = sdl::lay_out_box(text, std::max(240, (work_area().right - work_area().left) * 2 / 3));
    b->caption = caption;
    b->text = text;
    // Laid out in client pixels; on screen in SDL's units.
    const int bw = b->units * b->layout.width, bh = b->units * b->layout.height;
    const std::string& title = b->caption;
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED), y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    Window* o = find_live(owner);
    if (o != nullptr && (SDL_GetWindowFlags(o->sdl.get()) & SDL_WINDOW_SHOWN) != 0) {
        int ox = 0, oy = 0, ow = 0, oh = 0;
        SDL_GetWindowPosition(o->sdl.get(), &ox, &oy);
        SDL_GetWindowSize(o->sdl.get(), &ow, &oh);
        x = ox + (ow - bw) / 2;
        y = oy + (oh - bh) / 2;
    }
    b->sdl.reset(SDL_CreateWindow(title.c_str(), x, y, bw, bh, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!b->sdl) {
        // A box that cannot be shown cannot be answered: count it as
        // answered, or the caller would wait for ever.
        pending_.push_back(Event{.kind = EventKind::BoxOk, .window = owner, .box = box});
        return;
    }
    if (o != nullptr)
        SDL_SetWindowModalFor(b->sdl.get(), o->sdl.get());
    SDL_ShowWindow(b->sdl.get());
    SDL_RaiseWindow(b->sdl.get());
    if (!x11_.found())
        x11_ = X11Connection::of(b->sdl.get());
    b->x11 = X11Window(b->sdl.get());
    box_by_id_[SDL_GetWindowID(b->sdl.get())] = box;
    Box& ref = *b;
    boxes_[box] = std::move(b);
    paint(ref);
}

void SdlBackend::close_message_box(int box)
{
    display_touched_ = true;
    auto it = boxes_.find(box);
    if (it == boxes_.end())
        return;
    box_by_id_.erase(SDL_GetWindowID(it->second->sdl.get()));
    boxes_.erase(it);
}

Box* SdlBackend::find_box(Uint32 id)
{
    auto it = box_by_id_.find(id);
    if (it == box_by_id_.end())
        return nullptr;
    auto b = boxes_.find(it->second);
    return b == boxes_.end() ? nullptr : b->second.get();
}

void SdlBackend::paint(Box& b)
{
    if (b.gone)
        return;
    display_touched_ = true;
    sdl::paint_box(b.layout, b.pressed, box_pixels_);
    const PixelView view = PixelView::of_words(box_pixels_.data(), b.layout.width, b.layout.height,
                                               static_cast<std::ptrdiff_t>(b.layout.width) * 4);
    if (X11Mapped* mapped = b.x11.mapped()) {
        const RECT all{0, 0, b.layout.width, b.layout.height};
        draw_mapped(*mapped, b.sdl.get(), view, std::span(&all, 1), b.units);
        return;
    }
    SDL_Surface* surface = window_surface(b.sdl.get(), b.private_pixels);
    if (surface == nullptr)
        return;
    rects_.assign(1, SDL_Rect{0, 0, std::min(surface->w / b.units, b.layout.width),
                              std::min(surface->h / b.units, b.layout.height)});
    copy_rects(view, surface, b.units);
    SDL_UpdateWindowSurface(b.sdl.get());
}

void SdlBackend::answer(const Box& b)
{
    pending_.push_back(Event{.kind = EventKind::BoxOk, .window = b.owner, .box = b.id});
}

void SdlBackend::box_window_event(Box& b, const SDL_WindowEvent& we)
{
    if (we.event == SDL_WINDOWEVENT_EXPOSED)
        paint(b);
    else if (we.event == SDL_WINDOWEVENT_CLOSE)
        answer(b);  // the box's own close box means OK too
}

void SdlBackend::box_key(Box& b, const SDL_KeyboardEvent& ke)
{
    const SDL_Keycode k = ke.keysym.sym;
    if (ke.type == SDL_KEYDOWN && (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE))
        answer(b);
}

void SdlBackend::box_button(Box& b, const SDL_MouseButtonEvent& be)
{
    // As with any button: it is pressed where the mouse went down and
    // counts only if the mouse also comes up on it.
    const bool down = be.type == SDL_MOUSEBUTTONDOWN;
    const bool on_button = b.layout.button.contains(be.x / b.units, be.y / b.units);
    if (down && on_button) {
        b.pressed = true;
        paint(b);
    } else if (!down && b.pressed) {
        b.pressed = false;
        paint(b);
        if (on_button)
            answer(b);
    }
}

}  // namespace vl::sdl
