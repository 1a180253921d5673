// A small X client for the tests that run the program under Xvfb:
//   xprobe shot FILE [X Y W H]  the root window, or that part of it, as a binary PPM
//   xprobe bounds               the bounding box of the screen's pixels that are not black:
//                               "left top right bottom", or "none"
//   xprobe black X Y W H MS     waits at most MS ms for the rectangle of the screen to be all
//                               black; prints the ms it took, or exits 3 when it stays not so
//   xprobe appear FILE MS       waits at most MS ms for a window of type splash to be
//                               viewable and at once writes what the screen shows of it as a
//                               binary PPM (exits 3 when none appears)
//   xprobe windows              every child of the root, mapped or not, one a line:
//                               id x y width height override-redirect viewable type instance
//                               class (_NET_WM_WINDOW_TYPE without its prefix, in lower case,
//                               and WM_CLASS's two parts, the class last as it may hold spaces;
//                               "-" for what is not set)
//   xprobe focus                the window that has the keyboard focus
//   xprobe workarea X Y W H     publishes _NET_WORKAREA (and desktop 0) on the root
//   xprobe monitor NAME X Y W H PRIMARY
//                               defines a RandR monitor (PRIMARY 1 makes it the primary one)
//   xprobe cover X Y W H        maps an ordinary white window, prints "mapped", and keeps it
//                               until standard input ends
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

int Usage()
{
    std::fprintf(
        stderr,
        "usage: xprobe shot FILE [X Y W H] | bounds | appear FILE MS | black X Y W H MS | windows "
        "| focus | workarea X Y W H | "
        "monitor NAME X Y W H PRIMARY | cover X Y W H\n");
    return 2;
}

// The root window's pixels inside the rectangle (the whole screen when width is 0).
XImage* RootImage(Display* d, int x, int y, int width, int height)
{
    const Window root = DefaultRootWindow(d);
    if (width == 0)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, root, &attributes);
        width = attributes.width;
        height = attributes.height;
    }
    return XGetImage(d, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                     AllPlanes, ZPixmap);
}

// Writes the image as a binary PPM and frees it.
int WritePpm(XImage* image, const char* path)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
    {
        XDestroyImage(image);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    std::vector<unsigned char> row(static_cast<std::size_t>(image->width) * 3);
    // Channels narrower than 8 bits widen by repeating their top bits (0x1F -> 0xFF).
    const auto channel = [](unsigned long pixel, unsigned long mask)
    {
        int shift = 0, bits = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        for (unsigned long m = mask; m != 0; m >>= 1)
            ++bits;
        unsigned long value = (pixel >> shift) & mask;
        if (bits == 0)
            return static_cast<unsigned char>(0);
        if (bits >= 8)
            return static_cast<unsigned char>(value >> (bits - 8));
        unsigned long wide = 0;
        int total = 0;
        for (; total < 8; total += bits)
            wide = (wide << bits) | value;
        return static_cast<unsigned char>(wide >> (total - 8));
    };
    for (int y = 0; y < image->height; ++y)
    {
        for (int x = 0; x < image->width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[3 * x] = channel(pixel, image->red_mask);
            row[3 * x + 1] = channel(pixel, image->green_mask);
            row[3 * x + 2] = channel(pixel, image->blue_mask);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    XDestroyImage(image);
    return std::fclose(out) == 0 ? 0 : 1;
}

int Shot(Display* d, const char* path, char** rect)
{
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; rect != nullptr && i < 4; ++i)
        v[i] = static_cast<int>(std::strtol(rect[i], nullptr, 10));
    XImage* image = RootImage(d, v[0], v[1], v[2], v[3]);
    if (image == nullptr)
        return 1;
    return WritePpm(image, path);
}

// What a window says of itself to window managers.
struct Description
{
    std::string instance = "-";
    std::string cls = "-";
    std::string type = "-";
};

Description Describe(Display* d, Window window)
{
    Description description;
    XClassHint hint{};
    if (XGetClassHint(d, window, &hint) != 0)
    {
        if (hint.res_name != nullptr)
            description.instance = hint.res_name;
        if (hint.res_class != nullptr)
            description.cls = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                           XA_ATOM, &actualType, &format, &items, &after, &data) == Success &&
        actualType == XA_ATOM && format == 32 && items == 1)
    {
        char* name = XGetAtomName(d, *reinterpret_cast<Atom*>(data));
        if (name != nullptr)
        {
            constexpr std::string_view kPrefix = "_NET_WM_WINDOW_TYPE_";
            std::string type = name;
            if (type.starts_with(kPrefix))
                type.erase(0, kPrefix.size());
            std::transform(type.begin(), type.end(), type.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            description.type = type;
            XFree(name);
        }
    }
    if (data != nullptr)
        XFree(data);
    return description;
}

// The children of the root, bottom first.
std::vector<Window> TopLevelWindows(Display* d)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return {};
    std::vector<Window> windows(children, children + count);
    if (children != nullptr)
        XFree(children);
    return windows;
}

// The first viewable child of the root of that type, with its rectangle; 0 when none.
Window FindViewable(Display* d, const char* wanted, XWindowAttributes& found)
{
    for (const Window window : TopLevelWindows(d))
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable &&
            Describe(d, window).type == wanted)
        {
            found = a;
            return window;
        }
    }
    return 0;
}

int Appear(Display* d, const char* path, const char* ms)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::strtol(ms, nullptr, 10));
    XWindowAttributes a{};
    while (FindViewable(d, "splash", a) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return 3;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    XImage* image = RootImage(d, a.x, a.y, a.width, a.height);
    return image == nullptr ? 1 : WritePpm(image, path);
}

int Bounds(Display* d)
{
    XImage* image = RootImage(d, 0, 0, 0, 0);
    if (image == nullptr)
        return 1;
    int left = image->width, top = image->height, right = 0, bottom = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) != 0)
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    XDestroyImage(image);
    if (right == 0)
        std::printf("none\n");
    else
        std::printf("%d %d %d %d\n", left, top, right, bottom);
    return 0;
}

bool RegionIsBlack(Display* d, const int* v)
{
    XImage* image = RootImage(d, v[0], v[1], v[2], v[3]);
    if (image == nullptr)
        return false;
    bool black = true;
    for (int y = 0; y < image->height && black; ++y)
        for (int x = 0; x < image->width && black; ++x)
            black = XGetPixel(image, x, y) == 0;
    XDestroyImage(image);
    return black;
}

int WaitBlack(Display* d, char** numbers)
{
    int v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = static_cast<int>(std::strtol(numbers[i], nullptr, 10));
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&]
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    while (!RegionIsBlack(d, v))
    {
        if (elapsed() > v[4])
            return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("%lld\n", static_cast<long long>(elapsed()));
    return 0;
}

int Windows(Display* d)
{
    for (const Window window : TopLevelWindows(d))
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, window, &a) == 0)
            continue; // gone meanwhile
        const Description description = Describe(d, window);
        std::printf("0x%lx %d %d %d %d %d %d %s %s %s\n", window, a.x, a.y, a.width, a.height,
                    a.override_redirect ? 1 : 0, a.map_state == IsViewable ? 1 : 0,
                    description.type.c_str(), description.instance.c_str(),
                    description.cls.c_str());
    }
    return 0;
}

int Focus(Display* d)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    std::printf("0x%lx\n", focus);
    return 0;
}

int WorkArea(Display* d, char** numbers)
{
    long area[4];
    for (int i = 0; i < 4; ++i)
        area[i] = std::strtol(numbers[i], nullptr, 10);
    const long desktop = 0;
    const Window root = DefaultRootWindow(d);
    XChangeProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XChangeProperty(d, root, XInternAtom(d, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    XSync(d, False);
    return 0;
}

int Monitor(Display* d, char** args)
{
    XRRMonitorInfo* monitor = XRRAllocateMonitor(d, 0);
    if (monitor == nullptr)
        return 1;
    monitor->name = XInternAtom(d, args[0], False);
    monitor->x = static_cast<int>(std::strtol(args[1], nullptr, 10));
    monitor->y = static_cast<int>(std::strtol(args[2], nullptr, 10));
    monitor->width = static_cast<int>(std::strtol(args[3], nullptr, 10));
    monitor->height = static_cast<int>(std::strtol(args[4], nullptr, 10));
    monitor->mwidth = monitor->width / 4; // about 100 dpi
    monitor->mheight = monitor->height / 4;
    monitor->primary = std::strtol(args[5], nullptr, 10) != 0 ? True : False;
    XRRSetMonitor(d, DefaultRootWindow(d), monitor);
    XSync(d, False);
    XRRFreeMonitors(monitor);
    return 0;
}

int Cover(Display* d, char** numbers)
{
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<int>(std::strtol(numbers[i], nullptr, 10));
    const int screen = DefaultScreen(d);
    const Window window = XCreateSimpleWindow(
        d, DefaultRootWindow(d), v[0], v[1], static_cast<unsigned>(v[2]),
        static_cast<unsigned>(v[3]), 0, BlackPixel(d, screen), WhitePixel(d, screen));
    XSelectInput(d, window, ExposureMask);
    XMapWindow(d, window);
    XSync(d, False);
    std::printf("mapped\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF; c = std::getchar())
    {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
    {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 1;
    }
    const std::string what = argv[1];
    if (what == "shot" && (argc == 3 || argc == 7))
        return Shot(display.get(), argv[2], argc == 7 ? argv + 3 : nullptr);
    if (what == "bounds" && argc == 2)
        return Bounds(display.get());
    if (what == "appear" && argc == 4)
        return Appear(display.get(), argv[2], argv[3]);
    if (what == "black" && argc == 7)
        return WaitBlack(display.get(), argv + 2);
    if (what == "windows" && argc == 2)
        return Windows(display.get());
    if (what == "focus" && argc == 2)
        return Focus(display.get());
    if (what == "workarea" && argc == 6)
        return WorkArea(display.get(), argv + 2);
    if (what == "monitor" && argc == 8)
        return Monitor(display.get(), argv + 2);
    if (what == "cover" && argc == 6)
        return Cover(display.get(), argv + 2);
    return Usage();
}
