// Implements the display seam on a screen in memory. It draws nothing itself except the
// desktop (black) where a window goes away; GDI draws window pixels into Screen().
#include "display/headless/headless.h"

#include "common/diagnostic.h"
#include "display/screenshot.h"
#include "display/system_palette.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace posix::display
{

HeadlessBackend::HeadlessBackend(const ScreenMode& mode)
{
    screen_.width = mode.width;
    screen_.height = mode.height;
    screen_.bitsPerPixel = mode.bitsPerPixel;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 4
    // units, 16 bytes.
    screen_.stride = ((mode.width * mode.bitsPerPixel + 31) / 32) * 4;
    screen_.bits.assign(static_cast<std::size_t>(screen_.stride) * mode.height, 0);
    screen_.systemPalette = DefaultSystemPalette(mode.bitsPerPixel);
    // Non-blocking, so that ReadEvents returns at once when nothing has been injected.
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

// Keeps shown_ ordered front to back with topmost windows first. The entry goes to the front of
// its own group: raising B in T, A, B, where only T is topmost, gives T, B, A. The index must be
// valid, and iterators into shown_ do not survive the call.
void HeadlessBackend::Raise(std::size_t index)
{
    Shown entry = shown_[index];
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
    auto pos = entry.topMost ? shown_.begin()
                             : std::find_if(shown_.begin(), shown_.end(),
                                            [](const Shown& s) { return !s.topMost; });
    shown_.insert(pos, entry);
}

void HeadlessBackend::ShowWindow(HWND hwnd, const RECT& rect, bool topMost)
{
    auto it =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.hwnd == hwnd; });
    if (it == shown_.end())
    {
        // The place at the back is provisional; Raise moves the entry to the front of its group.
        shown_.push_back(Shown{hwnd, rect, topMost});
        Raise(shown_.size() - 1);
        return;
    }
    it->rect = rect;
    // Set before Raise, which picks the group by this flag.
    it->topMost = topMost;
    Raise(static_cast<std::size_t>(it - shown_.begin()));
}

void HeadlessBackend::FillDesktop(const RECT& r)
{
    // A window may lie partly or wholly off the screen; without the clip the row writes below
    // would leave the buffer.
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
                // The leftmost pixel is the high bit: x = 10 clears 0x20 in byte 1.
                row[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
                break;
            case 4:
                // An even x is the high nibble, so the mask keeps the low one, and the reverse for
                // an odd x.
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
    auto it =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.hwnd == hwnd; });
    if (it == shown_.end())
        return;
    // Copied first, because erasing the entry invalidates the iterator.
    RECT rect = it->rect;
    shown_.erase(it);
    FillDesktop(rect);
    Present(rect);
}

void HeadlessBackend::MoveWindow(HWND hwnd, const RECT& rect)
{
    auto it =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.hwnd == hwnd; });
    if (it == shown_.end())
        return;
    // The old place is kept for clearing; nothing is drawn at the new one here.
    RECT old = it->rect;
    it->rect = rect;
    FillDesktop(old);
    Present(old);
}

void HeadlessBackend::SetTopMost(HWND hwnd, bool topMost)
{
    auto it =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.hwnd == hwnd; });
    if (it == shown_.end())
        return;
    it->topMost = topMost;
    Raise(static_cast<std::size_t>(it - shown_.begin()));
}

void HeadlessBackend::Present(const RECT&)
{
    // Counted before the early returns, so a present counts whether or not a screenshot is asked
    // for or succeeds.
    ++presents_;
    const char* path = std::getenv("SPLASHWND_SCREENSHOT");
    if (path == nullptr || *path == '\0')
        return;
    if (WriteScreenshot(screen_, path))
        return;
    // Once per reason, not at every paint.
    const std::string text = "cannot write the screenshot " + Quoted(path) + ": " +
                             (errno == EINVAL ? "not a regular file" : std::strerror(errno));
    // Shared by all backends in the process. A different path or reason is reported again, but a
    // success in between does not reset it.
    static std::string reported;
    if (text != reported)
        Diagnostic(text);
    reported = text;
}

void HeadlessBackend::Inject(const InputEvent& event)
{
    {
        // The event is queued before the wake-up is written, so a loop woken by it finds the
        // event. The lock covers just the queue.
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
        // One read resets the counter however many events were injected. It comes before the queue
        // is taken: an event arriving in between costs a spare wake-up, while the other order
        // could swallow the wake-up of an event still queued.
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(eventFd_, &count, sizeof count);
    }
    // Taken out under the lock and delivered after it is released, so a sink may call Inject
    // without deadlock; what it adds waits for the next call.
    std::deque<InputEvent> ready;
    {
        std::lock_guard lock(eventsLock_);
        ready.swap(events_);
    }
    for (const InputEvent& event : ready)
        sink(event);
}

// Null when the window is not shown. The pointer is into shown_, so use it before anything shows,
// hides or raises a window.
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
