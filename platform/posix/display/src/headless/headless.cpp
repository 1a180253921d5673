// Implements the display seam on a screen in memory. GDI draws into window surfaces, which
// are composed into the screen image as they are presented; the desktop (black) is drawn
// where a window goes away, and the screen DC draws into the screen image itself.
#include "headless/headless.h"

#include "common/diagnostic.h"
#include "image.h"
#include "screenshot.h"
#include "display/pixel_format.h"
#include "display/system_palette.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace posix::display
{

// Keeps one screen image and a front-first list of shown windows, each with its own surface, and
// copies surfaces into the screen only when a window is presented. Showing, hiding and moving edit
// the list, and its order decides which pixels a later composition may touch. Whatever changes the
// screen image ends in WriteShot, which counts the update and may save the picture. Input takes a
// separate path: Inject queues an event under a lock and signals the eventfd, and ReadEvents
// empties both and passes the events to the sink.
HeadlessBackend::HeadlessBackend(const ScreenMode& mode)
{
    screen_.width = mode.width;
    screen_.height = mode.height;
    screen_.bitsPerPixel = mode.bitsPerPixel;
    screen_.stride = static_cast<int>(RowStride(static_cast<std::size_t>(mode.width),
                                                static_cast<std::size_t>(mode.bitsPerPixel)));
    screen_.bits = PixelBytes(static_cast<std::size_t>(screen_.stride) * mode.height);
    screen_.systemPalette = DefaultSystemPalette(mode.bitsPerPixel);
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0)
        Diagnostic(std::string("headless display: eventfd failed (") + std::strerror(errno) +
                   "); synthetic input will not wake a waiting message loop");
}

HeadlessBackend::~HeadlessBackend()
{
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

RECT HeadlessBackend::WorkArea() const
{
    return RECT{0, 0, screen_.width, screen_.height};
}

HeadlessBackend::Shown* HeadlessBackend::FindShown(HWND hwnd)
{
    return const_cast<Shown*>(std::as_const(*this).Find(hwnd));
}

// Moves an entry to the front of its group: a top-most one to the very start, any other just
// behind the last top-most one. With T top-most and the list T, A, B, Raise(2) gives T, B, A.
// Pointers into shown_ no longer name the same window afterwards.
void HeadlessBackend::Raise(std::size_t index)
{
    Shown entry = std::move(shown_[index]);
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
    auto pos = entry.topMost ? shown_.begin()
                             : std::find_if(shown_.begin(), shown_.end(),
                                            [](const Shown& s) { return !s.topMost; });
    shown_.insert(pos, std::move(entry));
}

namespace
{

// A surface of the window's size; empty (the window draws nothing) when it cannot be made.
// False when the pixels it had are gone.
bool Resize(HeadlessBackend::Shown& shown, int bitsPerPixel)
{
    const int width = shown.rect.right - shown.rect.left;
    const int height = shown.rect.bottom - shown.rect.top;
    // A move without a change of size keeps the drawn pixels. An empty surface never counts as a
    // match, so a failed allocation is tried again at the next show or move.
    if (shown.pixels.width == width && shown.pixels.height == height && !shown.pixels.bits.empty())
        return true;
    shown.pixels = Framebuffer{};
    MakeImage(shown.pixels, width, height, bitsPerPixel);
    return false;
}

} // namespace

// Nothing outside the process sees these windows: of the traits only the z-order matters.
void HeadlessBackend::ShowWindow(HWND hwnd, const RECT& rect, const WindowTraits& traits)
{
    const bool topMost = traits.TopMost();
    Shown* shown = FindShown(hwnd);
    if (shown == nullptr)
    {
        // Only the list changes here; the screen image gets the window's pixels at its first
        // PresentWindow.
        shown_.push_back(Shown{hwnd, rect, topMost, {}});
        Resize(shown_.back(), screen_.bitsPerPixel);
        Raise(shown_.size() - 1);
        return;
    }
    shown->rect = rect;
    shown->topMost = topMost;
    Resize(*shown, screen_.bitsPerPixel);
    Raise(static_cast<std::size_t>(shown - shown_.data()));
}

// The result points into shown_, so it holds only until the next call that shows or hides a
// window.
Framebuffer* HeadlessBackend::WindowPixels(HWND hwnd, RECT* screenRect)
{
    Shown* shown = FindShown(hwnd);
    if (shown == nullptr || shown->pixels.bits.empty())
        return nullptr;
    if (screenRect != nullptr)
        *screenRect = shown->rect;
    return &shown->pixels;
}

bool HeadlessBackend::Compose(std::size_t index, const RECT& rect)
{
    const Shown& window = shown_[index];
    // Window coordinates become screen coordinates, cut to the requested part, the surface and the
    // screen. A window 100 wide at left -10, presented whole, gives columns 0 to 90, and the copy
    // then starts at surface column 10.
    const RECT area{std::max<LONG>({window.rect.left + rect.left, window.rect.left, 0}),
                    std::max<LONG>({window.rect.top + rect.top, window.rect.top, 0}),
                    std::min<LONG>({window.rect.left + rect.right,
                                    window.rect.left + window.pixels.width, screen_.width}),
                    std::min<LONG>({window.rect.top + rect.bottom,
                                    window.rect.top + window.pixels.height, screen_.height})};
    if (area.left >= area.right || area.top >= area.bottom)
        return false;
    // Per row, the spans of the area that no window in front covers.
    std::vector<std::pair<LONG, LONG>> spans;
    for (LONG y = area.top; y < area.bottom; ++y)
    {
        spans.assign(1, {area.left, area.right});
        // Entries before index are in front. Each cuts by its rectangle, whether or not it has a
        // surface or has drawn anything yet.
        for (std::size_t front = 0; front < index && !spans.empty(); ++front)
        {
            const RECT& r = shown_[front].rect;
            if (y < r.top || y >= r.bottom)
                continue;
            std::vector<std::pair<LONG, LONG>> rest;
            // What is left of r and what is right of it survive: span 0 to 100 under a window at
            // 30 to 60 becomes 0 to 30 and 60 to 100. A span that r misses comes through whole by
            // one of the two tests.
            for (auto [from, to] : spans)
            {
                if (r.left > from)
                    rest.emplace_back(from, std::min(to, r.left));
                if (r.right < to)
                    rest.emplace_back(std::max(from, r.right), to);
            }
            spans.swap(rest);
        }
        for (auto [from, to] : spans)
            if (from < to)
                CopyRowSpan(screen_, from, y, window.pixels, from - window.rect.left,
                            y - window.rect.top, to - from);
    }
    return true;
}

void HeadlessBackend::PresentWindow(HWND hwnd, const RECT& rect)
{
    Shown* shown = FindShown(hwnd);
    if (shown == nullptr || shown->pixels.bits.empty())
        return;
    if (Compose(static_cast<std::size_t>(shown - shown_.data()), rect))
        WriteShot();
}

void HeadlessBackend::FillDesktop(const RECT& r)
{
    RECT clip{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
              std::min<LONG>(r.right, screen_.width), std::min<LONG>(r.bottom, screen_.height)};
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    // Black is all-zero bits in every format (index 0 of each system palette).
    for (LONG y = clip.top; y < clip.bottom; ++y)
    {
        std::uint8_t* row = screen_.bits.data() + static_cast<std::size_t>(y) * screen_.stride;
        for (LONG x = clip.left; x < clip.right; ++x)
        {
            switch (screen_.bitsPerPixel)
            {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1 and leaves
                // its seven neighbours.
                row[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
                break;
            case 4:
                // An even x is the high half of the byte, an odd x the low half; the mask keeps
                // the other pixel.
                row[x / 2] &= x % 2 == 0 ? 0x0F : 0xF0;
                break;
            default:
            {
                const int bytes = screen_.bitsPerPixel / 8;
                std::memset(row + static_cast<std::size_t>(x) * bytes, 0, bytes);
            }
            }
        }
    }
}

void HeadlessBackend::HideWindow(HWND hwnd)
{
    Shown* shown = FindShown(hwnd);
    if (shown == nullptr)
        return;
    // Copied because the erase below leaves shown dangling.
    RECT rect = shown->rect;
    shown_.erase(shown_.begin() + (shown - shown_.data()));
    FillDesktop(rect);
    Present(rect);
}

void HeadlessBackend::MoveWindow(HWND hwnd, const RECT& rect)
{
    Shown* shown = FindShown(hwnd);
    if (shown == nullptr)
        return;
    RECT old = shown->rect;
    // Resize takes the size from shown->rect, so the new rectangle must be stored first.
    shown->rect = rect;
    const bool kept = Resize(*shown, screen_.bitsPerPixel);
    // The old place is cleared before the window is composed at the new one; the other way round,
    // a short move would blacken the part where the two overlap.
    FillDesktop(old);
    Present(old);
    // A new surface holds nothing drawn yet, so the window appears only when it next presents.
    if (kept)
        PresentWindow(hwnd, RECT{0, 0, shown->pixels.width, shown->pixels.height});
}

void HeadlessBackend::Present(const RECT&)
{
    WriteShot();
}

void HeadlessBackend::WriteShot()
{
    ++presents_;
    const char* path = std::getenv("SPLASHWND_SCREENSHOT");
    if (path == nullptr || *path == '\0')
        return;
    if (WriteScreenshot(screen_, path))
        return;
    // Once per reason, not at every paint.
    const std::string text = "cannot write the screenshot " + Quoted(path) + ": " +
                             (errno == EINVAL ? "not a regular file" : std::strerror(errno));
    // Shared by all instances. A repeated message stays silent, while another path or another
    // error is reported.
    static std::string reported;
    if (text != reported)
        Diagnostic(text);
    reported = text;
}

void HeadlessBackend::Inject(const InputEvent& event)
{
    {
        // The event is queued before the eventfd is signalled, so a woken loop finds it.
        std::lock_guard lock(eventsLock_);
        events_.push_back(event);
    }
    if (eventFd_ >= 0)
    {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(eventFd_, &one, sizeof one);
    }
}

void HeadlessBackend::ReadEvents(const InputSink& sink)
{
    if (eventFd_ >= 0)
    {
        // Reading resets the counter, and comes before the queue is taken: an event injected in
        // between leaves the descriptor readable and costs at most an empty pass. In the reverse
        // order its wake-up could be swallowed while it still waits in the queue.
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(eventFd_, &count, sizeof count);
    }
    std::deque<InputEvent> ready;
    {
        std::lock_guard lock(eventsLock_);
        // Taking the whole queue lets the sink run without the lock, so it may call Inject itself;
        // such an event waits for the next ReadEvents.
        ready.swap(events_);
    }
    for (const InputEvent& event : ready)
        sink(event);
}

const HeadlessBackend::Shown* HeadlessBackend::Find(HWND hwnd) const
{
    auto it =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.hwnd == hwnd; });
    return it == shown_.end() ? nullptr : &*it;
}

std::unique_ptr<Backend> CreateHeadless(const ScreenMode& mode)
{
    return std::make_unique<HeadlessBackend>(mode);
}

} // namespace posix::display
