// The display's test interface over the headless backend.
#include "test_display.h"

#include "display/backends.h"
#include "headless/headless.h"
#include "display/system_palette.h"

#include <map>
#include <memory>
#include <tuple>

namespace
{

using posix::display::HeadlessBackend;
using posix::display::InputEvent;

// Null when the current backend is of another kind, which the callers below report as failure or
// an empty result.
HeadlessBackend* Headless()
{
    return dynamic_cast<HeadlessBackend*>(&posix::display::Current());
}

using ScreenKey = std::tuple<int, int, int>; // width, height, bits per pixel

// The kept screens not in use, and the one in use when it is one of them.
struct KeptScreens
{
    std::map<ScreenKey, std::unique_ptr<posix::display::Backend>> idle;
    // Not an owner: while a kept screen is in use, the display holds it and its slot in idle is
    // null. This pointer serves only to recognize it when it comes back.
    const posix::display::Backend* inUse = nullptr;
    ScreenKey inUseKey{};
};

KeptScreens& Kept()
{
    static KeptScreens kept;
    return kept;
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

// Always starts with a fresh screen; the replaced backend is destroyed, even if it was a kept one.
void UseHeadlessDisplay(int width, int height, int bitsPerPixel)
{
    // Cleared because the pointer would otherwise dangle, and a later backend allocated at the
    // same address could be mistaken for the kept one.
    Kept().inUse = nullptr;
    posix::display::ReplaceCurrent(
        posix::display::CreateHeadless(posix::display::ScreenMode{width, height, bitsPerPixel}));
}

// Switches to the kept screen of this size and depth, creating it on first use. A reused screen
// comes back as the same object; nothing is reset here.
void UseKeptHeadlessDisplay(int width, int height, int bitsPerPixel)
{
    KeptScreens& kept = Kept();
    const ScreenKey key{width, height, bitsPerPixel};
    // Takes the current backend out first, so that its ownership can go to idle or back to the
    // display.
    std::unique_ptr<posix::display::Backend> previous = posix::display::ReplaceCurrent(nullptr);
    if (previous && previous.get() == kept.inUse)
    {
        if (kept.inUseKey == key)
        {
            posix::display::ReplaceCurrent(std::move(previous));
            return;
        }
        // Filed under the key it was made with, not the requested one, so a later request for that
        // mode finds it.
        kept.idle[kept.inUseKey] = std::move(previous);
    }
    // A screen not kept here goes, as with UseHeadlessDisplay.
    previous.reset();
    // operator[] adds an empty slot for a new key, and a slot may also be empty because its screen
    // was destroyed while in use. Either way a new screen is made.
    std::unique_ptr<posix::display::Backend>& next = kept.idle[key];
    if (!next)
        next =
            posix::display::CreateHeadless(posix::display::ScreenMode{width, height, bitsPerPixel});
    // Must be read before the move below, which leaves next null.
    kept.inUse = next.get();
    kept.inUseKey = key;
    posix::display::ReplaceCurrent(std::move(next));
}

// Destroys the current backend; idle kept screens survive and can still be selected.
void ForgetDisplay()
{
    Kept().inUse = nullptr;
    posix::display::ReplaceCurrent(nullptr);
}

const char* DisplayName()
{
    return posix::display::Current().Name();
}

// Returns false when no headless backend is there to take the event, as do the other Inject
// functions.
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

// The last value is the window's index in the backend's list. An unknown window and a missing
// headless backend both give a default DisplayedWindow.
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

// Works with any backend. CLR_INVALID stands for a point outside the screen and for a screen that
// holds no bits; the checks are needed because PixelColor makes none.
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

// Zero may mean either that nothing was presented or that the backend is not headless.
int GetPresentCount()
{
    HeadlessBackend* backend = Headless();
    return backend == nullptr ? 0 : backend->presents();
}

} // namespace posixtest
