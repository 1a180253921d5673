// The header from C++: its declarations have C linkage and its constants, the version's
// among them, are usable as such.
#include <splashwnd/host.h>

#include <cstdio>

static_assert(WM_SPLASH_GETWINDOW == 0x0464 && WM_SPLASH_CONTROL == 0x0569);
static_assert(SPLASHWND_VERSION_MAJOR == PACKAGE_VERSION_MAJOR &&
                  SPLASHWND_VERSION_MINOR == PACKAGE_VERSION_MINOR &&
                  SPLASHWND_VERSION_PATCH == PACKAGE_VERSION_PATCH,
              "the header's version is the package's");

int main()
{
    SplashHostWindow frame = nullptr;
    const SplashHostStatus status = SplashHostFind(0, &frame);
    std::printf("%s: %s\n", SPLASHWND_MAIN_WINDOW_CLASS, SplashHostStatusText(status));
    return status == SPLASH_HOST_NO_PROGRAM ? 0 : 1;
}
