// The header from C++: its declarations have C linkage and its constants are usable as such.
#include <splashwnd/host.h>

#include <cstdio>

static_assert(WM_SPLASH_GETWINDOW == 0x0464 && WM_SPLASH_CONTROL == 0x0569);

int main()
{
    SplashHostWindow frame = nullptr;
    const SplashHostStatus status = SplashHostFind(0, &frame);
    std::printf("%s: %s\n", SPLASHWND_MAIN_WINDOW_CLASS, SplashHostStatusText(status));
    return status == SPLASH_HOST_NO_PROGRAM ? 0 : 1;
}
