// The Win32 subset that SplashWnd and its framework call, for the POSIX build.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "winuser.h"
#include "wingdi.h"
