// Which window messages may travel to another process: their parameters must be plain values.
#pragma once

#include "windef.h"

namespace posix::host
{

// False for the system messages (below WM_USER) whose wParam or lParam points into the
// sender's memory, and for WM_TIMER naming a callback. Everything else passes. Callers report
// a refusal as ERROR_MESSAGE_SYNC_ONLY, as PostMessageW does on Windows for such messages.
bool CanCrossProcess(UINT msg, LPARAM lParam);

} // namespace posix::host
