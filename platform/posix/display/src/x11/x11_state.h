// The X11 backend's one state struct and the helpers its files share. Only display/x11/
// includes this header (and with it Xlib's).
#pragma once

#include "display/display.h"
#include "display/window_type.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xmd.h, under the MIT-SHM header, names a type BOOL as Win32 does.
#define BOOL XmdBool
#include <X11/Xproto.h>
#include <X11/extensions/XShm.h>
#undef BOOL

#include <cstdint>
#include <string>
#include <vector>

namespace posix::display::x11
{

// How a TrueColor visual lays out a pixel, and how GDI's surfaces relate to it.
struct PixelFormat
{
    int depth = 24;
    int bitsPerPixel = 32; // of the server's images at that depth
    unsigned long redMask = 0xFF0000;
    unsigned long greenMask = 0xFF00;
    unsigned long blueMask = 0xFF;
    int surfaceBits = 32; // GDI's format: 32 (B,G,R,x) or 16 (5-6-5)
    bool direct = true;   // surface rows are the visual's rows: copied, not converted
};

// A top-level window on the display. Its X window is made when it is first mapped.
struct X11Window
{
    HWND hwnd = nullptr;
    RECT rect{};
    bool topMost = false;
    // What the window system is told of it (SetProperties).
    std::string classHint;
    WindowType type = WindowType::Normal;
    bool skipsTaskbar = false;
    ::Window xid = 0;
    bool focusWanted = false;
    Framebuffer pixels; // GDI draws here
    // The transfer image in the visual's format: over shared memory, or client memory (for a
    // direct format, the surface's own rows).
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool usesShm = false;
    std::vector<std::uint8_t> converted;
    // The server still holds these pixels as the window's background, so it repaints exposed
    // parts by itself.
    bool backgroundCurrent = false;
};

struct Atoms
{
    Atom workArea = 0;
    Atom currentDesktop = 0;
    Atom wmPid = 0;
    Atom wmWindowType = 0;
    Atom wmWindowTypeNormal = 0;
    Atom wmWindowTypeSplash = 0;
    Atom wmState = 0;
    Atom wmStateAbove = 0;
    Atom wmStateSkipTaskbar = 0;
    Atom wmStateSkipPager = 0;
};

struct X11State
{
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    PixelFormat format;
    Atoms atoms;
    std::string instanceName; // WM_CLASS's first part: the program's name
    bool shmQueried = false;  // asked on the first transfer after the map, not before it
    bool shmAvailable = false;
    int shmOpcode = -1;
    bool shmFailed = false; // an attach was refused: every window goes back to XPutImage
    bool lost = false;      // the connection is gone; nothing more is sent
    bool lostReported = false;
    Time lastEventTime = CurrentTime;
    GC gc = nullptr;
    Framebuffer screenInfo; // size, format; no bits
    RECT workArea{};
    std::vector<X11Window> windows; // front first, top-most ones lead
};

// Atoms, monitors and the work area (x11_screen.cpp). ReadAtoms fills state.atoms (false when
// the server gives none) and also learns whether RandR is there; ReadMonitorAndWorkArea then
// reads the primary monitor and the work area the window manager publishes into the state.
bool ReadAtoms(X11State& state);
void ReadMonitorAndWorkArea(X11State& state);

// Pixels (x11_pixels.cpp).
bool DescribeFormat(::Display* display, Visual* visual, int depth, PixelFormat& format);
void ConvertRows(const PixelFormat& format, const Framebuffer& source, const RECT& rect,
                 XImage& image);

// Input (x11_input.cpp): the virtual-key code of a key event.
UINT VirtualKeyOf(XKeyEvent& event);

} // namespace posix::display::x11
