/*
 * Turns a window's style bits and UTF-16 class name into a window type, a taskbar flag and a
 * string of single-byte characters.
 */
#include "display/window_type.h"

namespace posix::display
{

WindowType TypeOf(const WindowTraits& traits)
{
    const bool popup = (traits.style & WS_POPUP) != 0 && (traits.style & WS_CHILD) == 0;
    // WS_CAPTION is two bits, so the whole mask must match: a plain border is no caption.
    const bool caption = (traits.style & WS_CAPTION) == WS_CAPTION;
    return popup && !caption && traits.TopMost() ? WindowType::Splash : WindowType::Normal;
}

bool SkipsTaskbar(const WindowTraits& traits)
{
    return TypeOf(traits) == WindowType::Splash || (traits.exStyle & WS_EX_TOOLWINDOW) != 0;
}

std::string ClassHintOf(std::u16string_view className)
{
    std::string hint;
    hint.reserve(className.size());
    for (const char16_t c : className)
        hint += c <= 0xFF ? static_cast<char>(c) : '?';
    return hint;
}

} // namespace posix::display
