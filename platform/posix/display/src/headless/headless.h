// The headless display: a screen image in memory, no real output. It keeps which top-level
// windows are shown where (front first) with their surfaces, composes what a window presents
// into the screen image where no window in front covers it, takes synthetic input from the test
// interface through an eventfd (so a blocked GetMessageW wakes), and writes the screen to the file
// named by SPLASHWND_SCREENSHOT on every Present.
#pragma once

#include "display/backends.h"

#include <deque>
#include <mutex>
#include <vector>

namespace posix::display
{

class HeadlessBackend final : public Backend
{
public:
    struct Shown
    {
        HWND hwnd = nullptr;
        RECT rect{};
        bool topMost = false;
        Framebuffer pixels; // the window's own surface
    };

    explicit HeadlessBackend(const ScreenMode& mode);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    const char* Name() const override { return "headless"; }
    RECT WorkArea() const override;
    Framebuffer& Screen() override { return screen_; }
    Framebuffer* WindowPixels(HWND hwnd, RECT* screenRect) override;
    void PresentWindow(HWND hwnd, const RECT& rect) override;
    void ShowWindow(HWND hwnd, const RECT& rect, const WindowTraits& traits) override;
    void HideWindow(HWND hwnd) override;
    void MoveWindow(HWND hwnd, const RECT& rect) override;
    void Present(const RECT& rect) override;
    int EventFd() const override { return eventFd_; }
    void ReadEvents(const InputSink& sink) override;

    // Test side. Inject may be called from another thread.
    void Inject(const InputEvent& event);
    const Shown* Find(HWND hwnd) const;
    const std::vector<Shown>& Windows() const { return shown_; }
    int presents() const { return presents_; }

private:
    Shown* FindShown(HWND hwnd);
    void Raise(std::size_t index);
    void FillDesktop(const RECT& rect);
    bool Compose(std::size_t index, const RECT& rect);
    void WriteShot();

    Framebuffer screen_;
    std::vector<Shown> shown_; // front first, top-most ones lead
    std::mutex eventsLock_;
    std::deque<InputEvent> events_;
    int eventFd_ = -1;
    int presents_ = 0;
};

} // namespace posix::display
