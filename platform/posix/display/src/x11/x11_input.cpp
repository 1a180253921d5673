// Key symbols to Win32 virtual-key codes, by the unshifted symbol of the key (as Windows
// names a key, not the character it types). Keys without a code of their own get kVkUnknown.
#include "x11/x11_state.h"

#include "winuser.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace posix::display::x11
{

namespace
{

// Windows' unassigned code; any key press still reaches the program.
constexpr UINT kVkUnknown = 0xFF;

// Letters, digits, F1 to F24 and keypad digits are absent because VirtualKeyOf computes them from
// their ranges. Left and right modifiers share one code here, so a caller cannot tell Shift_L from
// Shift_R by the result, while the two Super keys stay distinct.
constexpr auto kKeys = std::to_array<std::pair<KeySym, UINT>>({
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Select, VK_SELECT},
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
});

} // namespace

// Tries the contiguous symbol ranges first, then searches kKeys, and falls back to kVkUnknown, so
// the result is never zero. The event is taken by non-const reference because XLookupKeysym wants
// a mutable pointer.
UINT VirtualKeyOf(XKeyEvent& event)
{
    // Index 0 asks for the key's first symbol whatever modifiers the event carries, so Shift+1
    // gives XK_1 and not XK_exclam, and press and release agree even if Shift changes in between.
    const KeySym sym = XLookupKeysym(&event, 0);
    // Letter keys use the capital's ASCII code: XK_c is 2 past XK_a, giving 'A' + 2 = 0x43.
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<UINT>('A' + (sym - XK_a));
    // A keymap may list the capital first; it must give the same code as the small letter.
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<UINT>('0' + (sym - XK_0));
    // Both sides run without gaps, so XK_F5 becomes VK_F1 + 4.
    if (sym >= XK_F1 && sym <= XK_F24)
        return static_cast<UINT>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
    for (const auto& [keysym, vk] : kKeys)
        if (keysym == sym)
            return vk;
    return kVkUnknown;
}

} // namespace posix::display::x11
