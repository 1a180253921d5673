// The work area and the system colours.
#include "internal.h"

#include "display/display.h"

#include <array>

using namespace posix::user;

namespace
{

// Handles in a range of their own; they are not GDI objects.
constexpr ULONG_PTR kSysColorBrushBase = 0x53430000;

RECT Work()
{
    return posix::display::Current().WorkArea();
}

// Classic Windows defaults; the desktop is black, as the screen starts.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(0xD4, 0xD0, 0xC8), RGB(0x00, 0x00, 0x00), RGB(0x0A, 0x24, 0x6A), RGB(0x80, 0x80, 0x80),
    RGB(0xD4, 0xD0, 0xC8), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x0A, 0x24, 0x6A), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80), RGB(0x00, 0x00, 0x00), RGB(0xD4, 0xD0, 0xC8),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x40, 0x40, 0x40), RGB(0xD4, 0xD0, 0xC8), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xE1), RGB(0xB5, 0xB5, 0xB5), RGB(0x00, 0x00, 0xFF), RGB(0xA6, 0xCA, 0xF0),
    RGB(0xC0, 0xC0, 0xC0), RGB(0x31, 0x6A, 0xC5), RGB(0xEC, 0xE9, 0xD8)};

} // namespace

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    if (uiAction == SPI_GETWORKAREA && pvParam != nullptr)
    {
        *static_cast<RECT*>(pvParam) = Work();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD WINAPI GetSysColor(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size()))
        return 0;
    return kSysColors[static_cast<std::size_t>(nIndex)];
}

// Constant handles, one per colour, that only DefWindowProc's erasing understands; they
// are not GDI brushes (GDI owns those), so GDI calls reject them.
HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size()))
        return nullptr;
    return reinterpret_cast<HBRUSH>(kSysColorBrushBase + static_cast<ULONG_PTR>(nIndex));
}
