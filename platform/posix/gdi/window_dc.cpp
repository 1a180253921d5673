// Placeholder until the GDI core lands: no window DCs yet.
#include "window_dc.h"

namespace posix::gdi
{

HDC CreateWindowDC(HWND) { return nullptr; }
bool ReleaseWindowDC(HDC) { return false; }

} // namespace posix::gdi
