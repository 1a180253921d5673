// Implements the display seam on an X server through Xlib. A shown top-level window becomes
// an override-redirect X window at exactly its Win32 rectangle, made and mapped when it is
// first painted (or when the loop is about to wait) with its picture as background, so
// nothing else ever shows in it;
// later changes go to the server over MIT-SHM when it offers it, else with XPutImage; exposure
// is repainted from the window's surface once it differs from that background; presses, keys
// and motion come back as InputEvents.
// It does not keep an image of the whole screen (the screen DC draws nothing), and it does
// not serve palette visuals: anything but TrueColor stays headless.
#include "x11/x11.h"

#include "x11/x11_state.h"

#include "common/diagnostic.h"

#include "winuser.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

namespace posix::display
{

namespace
{

using namespace x11;

constexpr int kMaxEventsPerRead = 256; // then the loop gets a turn

// Xlib's error handlers are process-wide; they reach the one connection through this.
X11State* s_pErrorState = nullptr;

int OnXError(::Display* display, XErrorEvent* error)
{
    X11State* state = s_pErrorState;
    if (state != nullptr && state->display == display)
    {
        // Expected failures: a segment the server cannot attach (another machine, another
        // IPC namespace) sends us back to XPutImage; a focus request may lose a race.
        if (error->request_code == state->shmOpcode)
        {
            state->shmFailed = true;
            return 0;
        }
        if (error->request_code == X_SetInputFocus)
            return 0;
    }
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    Diagnostic("X error: " + std::string(text) + " (request " +
               std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
    return 0;
}

// The exit handler below decides what a lost connection means.
int OnXIOError(::Display*)
{
    return 0;
}

void OnConnectionLost(::Display*, void* data)
{
    static_cast<X11State*>(data)->lost = true;
}

class X11Backend final : public Backend
{
public:
    explicit X11Backend(X11State state) : state_(std::move(state))
    {
        s_pErrorState = &state_;
        XSetIOErrorExitHandler(state_.display, OnConnectionLost, &state_);
    }
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    const char* Name() const override { return "x11"; }
    RECT WorkArea() const override { return state_.workArea; }
    Framebuffer& Screen() override { return state_.screenInfo; }
    Framebuffer* WindowPixels(HWND hwnd, RECT* screenRect) override;
    void PresentWindow(HWND hwnd, const RECT& rect) override;
    void ShowWindow(HWND hwnd, const RECT& rect, const WindowTraits& traits) override;
    void HideWindow(HWND hwnd) override;
    void MoveWindow(HWND hwnd, const RECT& rect) override;
    void Activate(HWND hwnd) override;
    void Present(const RECT&) override {}
    int EventFd() const override { return state_.lost ? -1 : ConnectionNumber(state_.display); }
    void ReadEvents(const InputSink& sink) override;
    bool PrepareToWait() override;

private:
    X11Window* Find(HWND hwnd);
    X11Window* FindX(::Window xid);
    bool Sized(X11Window& window);
    void Map(X11Window& window);
    void SetProperties(const X11Window& window);
    void RaiseTopMost();
    bool ShmUsable();
    bool MakeTransfer(X11Window& window, bool shared);
    void DropTransfer(X11Window& window);
    void Put(X11Window& window, const RECT& rect, ::Drawable target, bool shared = true);
    void Translate(XEvent& event, const InputSink& sink);

    X11State state_;
};

X11Backend::~X11Backend()
{
    for (X11Window& window : state_.windows)
    {
        DropTransfer(window);
        if (window.xid != 0 && !state_.lost)
            XDestroyWindow(state_.display, window.xid);
    }
    // Also after the connection is lost: the client side still has to be freed (Xlib sends
    // nothing more then).
    if (state_.gc != nullptr)
        XFreeGC(state_.display, state_.gc);
    XCloseDisplay(state_.display);
    s_pErrorState = nullptr;
}

X11Window* X11Backend::Find(HWND hwnd)
{
    auto it = std::find_if(state_.windows.begin(), state_.windows.end(),
                           [&](const X11Window& w) { return w.hwnd == hwnd; });
    return it == state_.windows.end() ? nullptr : &*it;
}

X11Window* X11Backend::FindX(::Window xid)
{
    auto it = std::find_if(state_.windows.begin(), state_.windows.end(),
                           [&](const X11Window& w) { return w.xid == xid; });
    return it == state_.windows.end() ? nullptr : &*it;
}

// The surface follows the rectangle's size; a new one starts black. False when it cannot be
// made (the window then draws nothing).
bool X11Backend::Sized(X11Window& window)
{
    const int width = window.rect.right - window.rect.left;
    const int height = window.rect.bottom - window.rect.top;
    if (window.pixels.width == width && window.pixels.height == height &&
        !window.pixels.bits.empty())
        return true;
    DropTransfer(window);
    window.backgroundCurrent = false;
    window.pixels = Framebuffer{};
    return MakeImage(window.pixels, width, height, state_.format.surfaceBits);
}

Framebuffer* X11Backend::WindowPixels(HWND hwnd, RECT* screenRect)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr || window->pixels.bits.empty())
        return nullptr;
    if (screenRect != nullptr)
        *screenRect = window->rect;
    return &window->pixels;
}

void X11Backend::SetProperties(const X11Window& window)
{
    ::Display* d = state_.display;
    // Xlib takes the strings as modifiable; it only reads them.
    XClassHint hint{const_cast<char*>(state_.instanceName.c_str()),
                    const_cast<char*>(window.classHint.c_str())};
    XSetClassHint(d, window.xid, &hint);

    // _NET_WM_PID needs the machine it counts on.
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0)
    {
        char* list[] = {host.data()};
        XTextProperty text{};
        if (XStringListToTextProperty(list, 1, &text) != 0)
        {
            XSetWMClientMachine(d, window.xid, &text);
            XFree(text.value);
        }
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(d, window.xid, state_.atoms.wmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const Atom type = window.type == WindowType::Splash ? state_.atoms.wmWindowTypeSplash
                                                        : state_.atoms.wmWindowTypeNormal;
    XChangeProperty(d, window.xid, state_.atoms.wmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // Nothing manages an override-redirect window; these tell pagers and compositors what
    // it is all the same.
    std::array<Atom, 3> states{};
    int count = 0;
    if (window.skipsTaskbar)
    {
        states[count++] = state_.atoms.wmStateSkipTaskbar;
        states[count++] = state_.atoms.wmStateSkipPager;
    }
    if (window.topMost)
        states[count++] = state_.atoms.wmStateAbove;
    XChangeProperty(d, window.xid, state_.atoms.wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), count);
}

// What the window system is told of the window; true when that changed.
bool Describe(X11Window& window, const WindowTraits& traits)
{
    std::string classHint = ClassHintOf(traits.className);
    const WindowType type = TypeOf(traits);
    const bool skipsTaskbar = SkipsTaskbar(traits);
    const bool topMost = traits.TopMost();
    if (classHint == window.classHint && type == window.type &&
        skipsTaskbar == window.skipsTaskbar && topMost == window.topMost)
        return false;
    window.classHint = std::move(classHint);
    window.type = type;
    window.skipsTaskbar = skipsTaskbar;
    window.topMost = topMost;
    return true;
}

void X11Backend::Map(X11Window& window)
{
    if (window.xid != 0 || state_.lost || window.pixels.bits.empty())
        return;
    ::Display* d = state_.display;
    const auto width = static_cast<unsigned>(window.pixels.width);
    const auto height = static_cast<unsigned>(window.pixels.height);
    // The root has the default depth, as every window here.
    if (state_.gc == nullptr)
        state_.gc = XCreateGC(d, state_.root, 0, nullptr);
    // The picture as it stands becomes the window's background before the window maps: the
    // server shows it from the first frame, however long the transfer takes. It goes straight
    // from the surface, without setting up shared memory first: that would cost round trips
    // and a copy of the picture before anything shows.
    const Pixmap picture =
        XCreatePixmap(d, state_.root, width, height, static_cast<unsigned>(state_.format.depth));
    Put(window, RECT{0, 0, window.pixels.width, window.pixels.height}, picture, false);
    window.backgroundCurrent = true;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = picture;
    attributes.border_pixel = 0;
    attributes.colormap = state_.colormap;
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                            KeyReleaseMask | PointerMotionMask;
    window.xid = XCreateWindow(
        d, state_.root, window.rect.left, window.rect.top, width, height, 0, state_.format.depth,
        InputOutput, state_.visual,
        CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attributes);
    XFreePixmap(d, picture); // the window keeps it while it is its background
    SetProperties(window);
    XMapRaised(state_.display, window.xid);
    if (!window.topMost)
        RaiseTopMost();
    // Override-redirect windows get no focus from a window manager: take it, as an
    // activated window has it on Windows. The map above is already viewable when the
    // server reaches this request.
    if (window.focusWanted)
        XSetInputFocus(state_.display, window.xid, RevertToPointerRoot, state_.lastEventTime);
    XFlush(d); // on the screen now, not when the loop next waits
}

void X11Backend::RaiseTopMost()
{
    for (auto it = state_.windows.rbegin(); it != state_.windows.rend(); ++it)
        if (it->topMost && it->xid != 0)
            XRaiseWindow(state_.display, it->xid);
}

bool X11Backend::ShmUsable()
{
    if (!state_.shmQueried)
    {
        state_.shmQueried = true;
        int event = 0, error = 0;
        state_.shmAvailable =
            ImageByteOrder(state_.display) == LSBFirst &&
            XQueryExtension(state_.display, "MIT-SHM", &state_.shmOpcode, &event, &error) &&
            XShmQueryExtension(state_.display);
        if (!state_.shmAvailable)
            state_.shmOpcode = -1;
    }
    return state_.shmAvailable && !state_.shmFailed;
}

// The transfer image: over shared memory when asked for and the server offers it, else in
// client memory.
bool X11Backend::MakeTransfer(X11Window& window, bool shared)
{
    shared = shared && ShmUsable();
    if (window.image != nullptr && window.usesShm == shared)
        return true;
    DropTransfer(window);
    ::Display* d = state_.display;
    const auto width = static_cast<unsigned>(window.pixels.width);
    const auto height = static_cast<unsigned>(window.pixels.height);
    if (shared)
    {
        XImage* image =
            XShmCreateImage(d, state_.visual, static_cast<unsigned>(state_.format.depth), ZPixmap,
                            nullptr, &window.shm, width, height);
        const std::size_t size =
            image != nullptr ? static_cast<std::size_t>(image->bytes_per_line) * height : 0;
        const int id = size > 0 ? shmget(IPC_PRIVATE, size, IPC_CREAT | 0600) : -1;
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr); // gone once both sides detach, even after a crash
        if (address != reinterpret_cast<void*>(-1))
        {
            window.shm.shmid = id;
            window.shm.shmaddr = static_cast<char*>(address);
            window.shm.readOnly = False;
            image->data = window.shm.shmaddr;
            XShmAttach(d, &window.shm);
            window.image = image;
            window.usesShm = true;
            return true;
        }
        if (image != nullptr)
            XDestroyImage(image);
    }
    // A direct image reads the surface's rows, set on every transfer (Put).
    const bool direct = state_.format.direct;
    XImage* image =
        XCreateImage(d, state_.visual, static_cast<unsigned>(state_.format.depth), ZPixmap, 0,
                     nullptr, width, height, 32, direct ? window.pixels.stride : 0);
    if (image == nullptr)
        return false;
    if (!direct)
    {
        window.converted.assign(static_cast<std::size_t>(image->bytes_per_line) * height, 0);
        image->data = reinterpret_cast<char*>(window.converted.data());
        image->byte_order = LSBFirst; // as the conversion writes; Xlib swaps if need be
    }
    window.image = image;
    window.usesShm = false;
    return true;
}

void X11Backend::DropTransfer(X11Window& window)
{
    if (window.image == nullptr)
        return;
    if (window.usesShm)
    {
        if (!state_.lost)
            XShmDetach(state_.display, &window.shm);
        shmdt(window.shm.shmaddr);
        window.shm = XShmSegmentInfo{};
    }
    window.image->data = nullptr; // not Xlib's to free
    XDestroyImage(window.image);
    window.image = nullptr;
    window.usesShm = false;
    window.converted.clear();
}

void X11Backend::Put(X11Window& window, const RECT& changed, ::Drawable target, bool shared)
{
    const RECT rect{std::max<LONG>(changed.left, 0), std::max<LONG>(changed.top, 0),
                    std::min<LONG>(changed.right, window.pixels.width),
                    std::min<LONG>(changed.bottom, window.pixels.height)};
    if (state_.lost || target == 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        !MakeTransfer(window, shared))
        return;
    XImage& image = *window.image;
    // Read only: the surface may share its pixels with a bitmap it was painted from, and they
    // stay shared.
    const Framebuffer& pixels = window.pixels;
    if (!state_.format.direct)
    {
        ConvertRows(state_.format, pixels, rect, image);
    }
    else if (!window.usesShm)
    {
        // Xlib only reads the rows it sends.
        image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels.bits.data()));
    }
    else
    {
        const std::size_t bytes = static_cast<std::size_t>(state_.format.bitsPerPixel / 8);
        for (LONG y = rect.top; y < rect.bottom; ++y)
            std::memcpy(image.data + static_cast<std::size_t>(y) * image.bytes_per_line +
                            rect.left * bytes,
                        pixels.bits.data() + static_cast<std::size_t>(y) * pixels.stride +
                            rect.left * bytes,
                        (rect.right - rect.left) * bytes);
    }
    const auto width = static_cast<unsigned>(rect.right - rect.left);
    const auto height = static_cast<unsigned>(rect.bottom - rect.top);
    if (window.usesShm)
        XShmPutImage(state_.display, target, state_.gc, &image, rect.left, rect.top, rect.left,
                     rect.top, width, height, False);
    else
        XPutImage(state_.display, target, state_.gc, &image, rect.left, rect.top, rect.left,
                  rect.top, width, height);
}

void X11Backend::PresentWindow(HWND hwnd, const RECT& rect)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    if (window->xid == 0)
    {
        Map(*window); // with these pixels as its background
        return;
    }
    window->backgroundCurrent = false;
    Put(*window, rect, window->xid);
}

void X11Backend::ShowWindow(HWND hwnd, const RECT& rect, const WindowTraits& traits)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr)
    {
        X11Window added;
        added.hwnd = hwnd;
        added.rect = rect;
        Describe(added, traits);
        auto pos = added.topMost ? state_.windows.begin()
                                 : std::find_if(state_.windows.begin(), state_.windows.end(),
                                                [](const X11Window& w) { return !w.topMost; });
        window = &*state_.windows.insert(pos, std::move(added));
        Sized(*window);
        return;
    }
    const bool changed = Describe(*window, traits);
    // A plain comparison: the display sits below user32, which has EqualRect.
    if (std::memcmp(&window->rect, &rect, sizeof rect) != 0)
        MoveWindow(hwnd, rect);
    if (window->xid != 0 && !state_.lost)
    {
        if (changed)
            SetProperties(*window);
        XRaiseWindow(state_.display, window->xid);
        RaiseTopMost();
    }
}

void X11Backend::HideWindow(HWND hwnd)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    DropTransfer(*window);
    if (window->xid != 0 && !state_.lost)
    {
        XUnmapWindow(state_.display, window->xid);
        XDestroyWindow(state_.display, window->xid);
        // Gone from the screen before the caller goes on (it may sleep next).
        XFlush(state_.display);
    }
    state_.windows.erase(state_.windows.begin() + (window - state_.windows.data()));
}

void X11Backend::MoveWindow(HWND hwnd, const RECT& rect)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    window->rect = rect;
    Sized(*window);
    if (window->xid != 0 && !state_.lost && !window->pixels.bits.empty())
        XMoveResizeWindow(state_.display, window->xid, rect.left, rect.top,
                          static_cast<unsigned>(window->pixels.width),
                          static_cast<unsigned>(window->pixels.height));
}

void X11Backend::Activate(HWND hwnd)
{
    X11Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    for (X11Window& other : state_.windows)
        other.focusWanted = &other == window;
    if (window->xid != 0 && !state_.lost)
        XSetInputFocus(state_.display, window->xid, RevertToPointerRoot, state_.lastEventTime);
}

void X11Backend::Translate(XEvent& event, const InputSink& sink)
{
    InputEvent input;
    switch (event.type)
    {
    case Expose:
        if (X11Window* window = FindX(event.xexpose.window); window && !window->backgroundCurrent)
            Put(*window,
                RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                     event.xexpose.y + event.xexpose.height},
                window->xid);
        return;
    case ButtonPress:
    case ButtonRelease:
        state_.lastEventTime = event.xbutton.time;
        if (event.xbutton.button < Button1 || event.xbutton.button > Button3)
            return; // the wheel
        input.kind =
            event.type == ButtonPress ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        input.screen = {event.xbutton.x_root, event.xbutton.y_root};
        // X numbers them left, middle, right, as InputEvent does.
        input.button = static_cast<int>(event.xbutton.button);
        sink(input);
        return;
    case KeyPress:
    case KeyRelease:
        state_.lastEventTime = event.xkey.time;
        input.kind = event.type == KeyPress ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        input.virtualKey = VirtualKeyOf(event.xkey);
        input.altDown = (event.xkey.state & Mod1Mask) != 0;
        input.screen = {event.xkey.x_root, event.xkey.y_root};
        sink(input);
        return;
    case MotionNotify:
        state_.lastEventTime = event.xmotion.time;
        input.kind = InputEvent::Kind::Motion;
        input.screen = {event.xmotion.x_root, event.xmotion.y_root};
        sink(input);
        return;
    case MapNotify:
        // An ordinary window of another client came up: top-most ones stay above it.
        if (event.xmap.event == state_.root && !event.xmap.override_redirect &&
            FindX(event.xmap.window) == nullptr)
            RaiseTopMost();
        return;
    case ConfigureNotify:
        if (event.xconfigure.event == state_.root && !event.xconfigure.override_redirect &&
            FindX(event.xconfigure.window) == nullptr)
            RaiseTopMost();
        return;
    case PropertyNotify:
        if (event.xproperty.window == state_.root &&
            (event.xproperty.atom == state_.atoms.workArea ||
             event.xproperty.atom == state_.atoms.currentDesktop))
            ReadMonitorAndWorkArea(state_);
        return;
    default:
        return;
    }
}

void X11Backend::ReadEvents(const InputSink& sink)
{
    for (int n = 0; n < kMaxEventsPerRead && !state_.lost && XPending(state_.display) > 0; ++n)
    {
        XEvent event;
        XNextEvent(state_.display, &event);
        Translate(event, sink);
    }
    if (state_.shmFailed && !state_.lost)
    {
        // The server refused shared memory: send every window again the plain way.
        state_.shmAvailable = false;
        state_.shmFailed = false;
        for (X11Window& window : state_.windows)
            if (window.usesShm)
            {
                DropTransfer(window);
                Put(window, RECT{0, 0, window.pixels.width, window.pixels.height}, window.xid);
            }
    }
    if (state_.lost && !state_.lostReported)
    {
        state_.lostReported = true;
        Diagnostic("the connection to the X display was lost");
        InputEvent lost;
        lost.kind = InputEvent::Kind::DisplayLost;
        sink(lost);
    }
}

bool X11Backend::PrepareToWait()
{
    if (!state_.lost)
    {
        // A shown window that was never painted still appears.
        for (X11Window& window : state_.windows)
            Map(window);
        XFlush(state_.display);
    }
    if (state_.lost)
        return !state_.lostReported;
    return state_.shmFailed || XEventsQueued(state_.display, QueuedAlready) > 0;
}

} // namespace

std::unique_ptr<Backend> CreateX11(bool& noDisplay)
{
    noDisplay = false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
    {
        noDisplay = true;
        return nullptr;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    // Keys are read through the core keyboard map (XLookupKeysym, group 1), which needs no
    // XKB: without it the connection is made in two round trips fewer.
    XkbIgnoreExtension(True);
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        noDisplay = true;
        return nullptr;
    }
    X11State state;
    state.display = display;
    state.instanceName = program_invocation_short_name;
    state.screen = DefaultScreen(display);
    state.root = RootWindow(display, state.screen);
    state.visual = DefaultVisual(display, state.screen);
    state.colormap = DefaultColormap(display, state.screen);
    const int depth = DefaultDepth(display, state.screen);
    if (state.visual->c_class != TrueColor ||
        !DescribeFormat(display, state.visual, depth, state.format) || !ReadAtoms(state))
    {
        Diagnostic("the X display " + Quoted(name) + " has no TrueColor default visual (depth " +
                   std::to_string(depth) + "); using the headless screen");
        XCloseDisplay(display);
        return nullptr;
    }
    state.screenInfo.width = DisplayWidth(display, state.screen);
    state.screenInfo.height = DisplayHeight(display, state.screen);
    state.screenInfo.bitsPerPixel = state.format.surfaceBits;
    ReadMonitorAndWorkArea(state);
    XSelectInput(display, state.root, SubstructureNotifyMask | PropertyChangeMask);
    // Room in the socket for a whole picture: its XPutImage is written in one go instead of
    // waiting for the server to read every 200 KiB or so. (The system may grant less.)
    const int sendBuffer = 4 << 20;
    setsockopt(ConnectionNumber(display), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    return std::make_unique<X11Backend>(std::move(state));
}

} // namespace posix::display
