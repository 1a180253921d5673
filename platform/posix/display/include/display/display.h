// The seam between the Win32 layer and a display. One backend is chosen at start-up
// (Current()) from SPLASHWND_DISPLAY: "headless[:WxHxD]" or "x11"; unset, the first backend
// that starts wins, and headless always starts. Nothing outside display/ knows which one runs.
//
// Each shown top-level window has a surface of its own size in the display's format
// (WindowPixels()); GDI draws into it and calls PresentWindow() for the part it changed, so
// memory and start-up cost follow the windows, not the screen. Screen() gives the screen's
// size, format and system palette; a backend that keeps a whole-screen image (headless)
// holds it in Screen().bits, which the screen DC draws into, else those bits are empty.
// user32 tells the backend where its top-level windows are and what they are (WindowTraits),
// and gets input back as InputEvents.
#pragma once

#include "windef.h"
#include "winuser.h"

#include "common/pixel_bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace posix::display
{

// An image: the screen's, or a window's. Rows are top-down, stride bytes apart, each pixel
// bitsPerPixel bits (1, 4, 8, 16 as 5-6-5, 24 as B,G,R, 32 as B,G,R,x), the layout of a top-down
// DIB.
struct Framebuffer
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int stride = 0;
    PixelBytes bits;
    // Palette devices (8 bits per pixel and fewer): the system palette, as RGB.
    std::vector<COLORREF> systemPalette;
};

struct InputEvent
{
    enum class Kind
    {
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        Motion,
        DisplayLost, // the connection to the display is gone; the program should end
    };
    Kind kind = Kind::Motion;
    POINT screen{};    // pointer position, screen coordinates
    UINT virtualKey{}; // VK_* for key events
    int button{};      // 1 left, 2 middle, 3 right for button events
    bool altDown{};    // a key-down with Alt held becomes WM_SYSKEYDOWN
};

using InputSink = std::function<void(const InputEvent&)>;

// What user32 knows of a top-level window that a window system may be told: the name of its
// class as the program registered it, and its styles. The name is valid for the call only.
struct WindowTraits
{
    std::u16string_view className;
    DWORD style = 0;
    DWORD exStyle = 0;

    bool TopMost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
};

class Backend
{
public:
    virtual ~Backend() = default;

    virtual const char* Name() const = 0;
    virtual RECT WorkArea() const = 0;
    virtual Framebuffer& Screen() = 0;

    // The pixels of a shown top-level window, sized to its rectangle, and that rectangle in
    // screen coordinates; null when the window is not shown.
    virtual Framebuffer* WindowPixels(HWND hwnd, RECT* screenRect) = 0;
    // The window's pixels inside rect (window coordinates) changed.
    virtual void PresentWindow(HWND hwnd, const RECT& rect) = 0;

    // A top-level window, named by its handle, at rect in screen coordinates; shown again, it
    // is raised, and takes the traits given (a top-most one stays in front of the others).
    virtual void ShowWindow(HWND hwnd, const RECT& rect, const WindowTraits& traits) = 0;
    virtual void HideWindow(HWND hwnd) = 0;
    virtual void MoveWindow(HWND hwnd, const RECT& rect) = 0;
    // The window became the active one: it takes the keyboard focus.
    virtual void Activate(HWND) {}

    // Screen pixels inside rect changed (drawing through the screen DC, or a new system
    // palette: every shown window shows its indexes in new colours).
    virtual void Present(const RECT& rect) = 0;

    // Input: the message loop watches EventFd() (-1: nothing to watch) and calls
    // ReadEvents when it is readable, and also before it blocks. PrepareToWait sends what
    // is buffered for the display and answers true when events are already waiting, so
    // the loop must not block.
    virtual int EventFd() const = 0;
    virtual void ReadEvents(const InputSink& sink) = 0;
    virtual bool PrepareToWait() { return false; }
};

// A zeroed image of that size and format; false (image left empty) when the size is
// unreasonable or memory runs out.
bool MakeImage(Framebuffer& image, int width, int height, int bitsPerPixel);

// The backend in use; chosen and started on first call.
Backend& Current();

} // namespace posix::display
