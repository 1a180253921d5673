// What the X11 backend tells a window system about a window, for the styles the program and
// the framework give their windows and the ones around them.
#include "display/window_type.h"

#include <gtest/gtest.h>

namespace
{

using posix::display::ClassHintOf;
using posix::display::SkipsTaskbar;
using posix::display::TypeOf;
using posix::display::WindowTraits;
using posix::display::WindowType;

// Runs style combinations through TypeOf and SkipsTaskbar and compares both answers with a table.
// A splash needs all three conditions: the popup style, the top-most extended style and no full
// caption; each near miss in the table lacks one and is Normal. The class name is the same in
// every row, so only the styles can account for a difference.
TEST(WindowType, OnlyATopMostPopupWithoutCaptionIsASplash)
{
    // The two answers have separate columns because they do not follow from each other: a tool
    // window that is Normal still skips the taskbar.
    struct Case
    {
        const char* name;
        DWORD style;
        DWORD exStyle;
        WindowType type;
        bool skipsTaskbar;
    };
    // WS_CAPTION includes the WS_BORDER bit, so the bordered popup checks that one shared bit is
    // not taken for a caption. WS_OVERLAPPED is zero, so that row is recognised only by the
    // missing popup bit.
    const Case cases[] = {
        {"the splash", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WindowType::Splash,
         true},
        {"a top-most popup", WS_POPUP, WS_EX_TOPMOST, WindowType::Splash, true},
        {"a bordered top-most popup", WS_POPUP | WS_BORDER, WS_EX_TOPMOST, WindowType::Splash,
         true},
        {"the splash before it is made top-most", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW,
         WindowType::Normal, true},
        {"a popup", WS_POPUP, 0, WindowType::Normal, false},
        {"a top-most popup with a caption", WS_POPUP | WS_CAPTION, WS_EX_TOPMOST,
         WindowType::Normal, false},
        {"the hidden frame", WS_MINIMIZE | WS_OVERLAPPEDWINDOW, 0, WindowType::Normal, false},
        {"a top-most frame", WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, WindowType::Normal, false},
        {"an overlapped window without caption", WS_OVERLAPPED, WS_EX_TOPMOST, WindowType::Normal,
         false},
        {"a tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, WindowType::Normal, true},
    };
    for (const Case& c : cases)
    {
        const WindowTraits traits{u"Class", c.style, c.exStyle};
        EXPECT_EQ(TypeOf(traits), c.type) << c.name;
        EXPECT_EQ(SkipsTaskbar(traits), c.skipsTaskbar) << c.name;
    }
}

TEST(WindowType, TheClassHintIsTheClassNameInLatin1)
{
    EXPECT_EQ(ClassHintOf(u"Afx:400000:0:10003:0:0"), "Afx:400000:0:10003:0:0");
    // One byte, E9, where UTF-8 would give two.
    EXPECT_EQ(ClassHintOf(u"caf\u00E9"), "caf\xE9");
    // Each code unit above the Latin-1 range becomes one question mark: one for U+20AC and two for
    // the pair, with the x kept.
    EXPECT_EQ(ClassHintOf(u"\u20AC\U0001F600x"), "???x"); // a surrogate pair is two
    EXPECT_EQ(ClassHintOf(u""), "");
}

} // namespace
