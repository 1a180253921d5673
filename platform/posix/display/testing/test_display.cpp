// The display's test interface over the headless backend.
#include "test_display.h"

#include "display/backends.h"
#include "headless/headless.h"
#include "display/system_palette.h"

namespace
{

using posix::display::HeadlessBackend;
using posix::display::InputEvent;

HeadlessBackend* Headless()
{
    return dynamic_cast<HeadlessBackend*>(&posix::display::Current());
}

bool Inject(const InputEvent& event)
{
    HeadlessBackend* backend = Headless();
    if (backend == nullptr)
        return false;
    backend->Inject(event);
    return true;
}

} // namespace

namespace posixtest
{

void UseHeadlessDisplay(int width, int height, int bitsPerPixel)
{
    posix::display::ReplaceCurrent(
        posix::display::CreateHeadless(posix::display::ScreenMode{width, height, bitsPerPixel}));
}

void ForgetDisplay()
{
    posix::display::ReplaceCurrent(nullptr);
}

const char* DisplayName()
{
    return posix::display::Current().Name();
}

bool InjectKey(UINT virtualKey, bool down, bool altDown)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.virtualKey = virtualKey;
    e.altDown = altDown;
    return Inject(e);
}

bool InjectButton(POINT screen, int button, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
    e.screen = screen;
    e.button = button;
    return Inject(e);
}

bool InjectMotion(POINT screen)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Motion;
    e.screen = screen;
    return Inject(e);
}

DisplayedWindow GetDisplayedWindow(HWND hwnd)
{
    DisplayedWindow out;
    HeadlessBackend* backend = Headless();
    if (backend == nullptr)
        return out;
    const auto& windows = backend->Windows();
    for (std::size_t i = 0; i < windows.size(); ++i)
    {
        if (windows[i].hwnd == hwnd)
            return DisplayedWindow{true, windows[i].rect, windows[i].topMost, static_cast<int>(i)};
    }
    return out;
}

COLORREF GetScreenPixel(int x, int y)
{
    const auto& screen = posix::display::Current().Screen();
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height || screen.bits.empty())
        return CLR_INVALID;
    return posix::display::PixelColor(screen, x, y);
}

int GetScreenBitsPerPixel()
{
    return posix::display::Current().Screen().bitsPerPixel;
}

int GetPresentCount()
{
    HeadlessBackend* backend = Headless();
    return backend == nullptr ? 0 : backend->presents();
}

} // namespace posixtest
