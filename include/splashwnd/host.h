/* The host side of SplashWnd: the protocol a host product speaks to the running program, and
 * a small C library that speaks it. Plain C, usable from C++; it needs no Windows header.
 *
 * The program's hidden main window (its "frame") is its one window of the class below. The
 * host finds it and sends it the two messages; WM_CLOSE (0x0010) to it ends the program.
 * Every call returns a status and gives up after its timeout: none blocks without limit. */
#ifndef SPLASHWND_HOST_H
#define SPLASHWND_HOST_H

/* The SplashWnd release this header belongs to. */
#define SPLASHWND_VERSION_MAJOR 1
#define SPLASHWND_VERSION_MINOR 0
#define SPLASHWND_VERSION_PATCH 0

#include <stdint.h>

/* C declarations, not indented inside the C++ linkage block. */
/* clang-format off */
#ifdef __cplusplus
extern "C" {
#endif

/* The class name of the program's main window (ASCII; as UTF-16 for FindWindowW). */
#define SPLASHWND_MAIN_WINDOW_CLASS "KorvaneSplashWndClass"

enum
{
    /* Answers the splash window's handle, 0 when there is none; parameters ignored. */
    WM_SPLASH_GETWINDOW = 0x0400 + 100,
    /* wParam SPLASH_CONTROL_KEEP keeps the splash past its timer; any other value closes it
     * at once. lParam ignored; the answer is 0. */
    WM_SPLASH_CONTROL = 0x0400 + 361,
    SPLASH_CONTROL_KEEP = 0,
    SPLASH_CONTROL_CLOSE = 1
};

/* A window of the program: an HWND on Windows, the same kind of handle on POSIX. */
typedef void* SplashHostWindow;

typedef enum SplashHostStatus
{
    SPLASH_HOST_DONE = 0,
    SPLASH_HOST_NO_PROGRAM = 1, /* no program is running: there was nothing to find */
    SPLASH_HOST_TIMED_OUT = 2,  /* the program did not appear, end or answer in time */
    SPLASH_HOST_FAILED = 3      /* the request failed: the window is gone, or the program
                                   ended or stopped answering during the request */
} SplashHostStatus;

enum
{
    /* Timeout of a single request, in milliseconds, for callers without a preference. */
    SPLASH_HOST_DEFAULT_TIMEOUT_MS = 5000
};

/* Finds the program's main window. With timeout_ms 0 it looks once; otherwise it waits up to
 * timeout_ms for the program to appear. *frame is set (NULL unless DONE). FAILED when a
 * program that was there from the first look on does not answer (it is stopped or busy), or
 * when programs cannot be reached at all (on POSIX: an unusable endpoint folder, said on
 * stderr). */
SplashHostStatus SplashHostFind(unsigned timeout_ms, SplashHostWindow* frame);

/* The same for the program in process process_id alone (the id CreateProcess or fork gave the
 * host): a host that started its own program finds that one, never another product's. FAILED
 * for process id 0. */
SplashHostStatus SplashHostFindProcess(uint32_t process_id, unsigned timeout_ms,
                                       SplashHostWindow* frame);

/* The requests below go to frame, or, when frame is NULL, to the window SplashHostFind finds
 * at once. timeout_ms bounds the whole request, the find included; 0 means
 * SPLASH_HOST_DEFAULT_TIMEOUT_MS. */

/* The splash window, or NULL in *splash when the program shows none (status DONE). */
SplashHostStatus SplashHostGetSplash(SplashHostWindow frame, unsigned timeout_ms,
                                     SplashHostWindow* splash);
/* Keeps the splash up past its display time, until SplashHostClose, a key or a click. */
SplashHostStatus SplashHostKeep(SplashHostWindow frame, unsigned timeout_ms);
/* Closes the splash at once; the program then ends by itself. */
SplashHostStatus SplashHostClose(SplashHostWindow frame, unsigned timeout_ms);
/* Asks the program to end: it hides the splash, waits 500 ms and ends. Returns once the
 * request is queued; wait with SplashHostWaitGone. */
SplashHostStatus SplashHostQuit(SplashHostWindow frame);

/* Any message whose parameters are plain values, sent to window (NULL: the main window, found
 * at once); *result, when result is not NULL, receives the answer (0 unless DONE). Messages
 * whose parameters are pointers fail. */
SplashHostStatus SplashHostSend(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam, unsigned timeout_ms, intptr_t* result);
/* The same, posted: returns once the message is queued, without an answer. */
SplashHostStatus SplashHostPost(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam);

/* Waits up to timeout_ms until frame (NULL: any main window of the program) is gone. DONE
 * also when nothing was running; a program that does not answer is not gone. */
SplashHostStatus SplashHostWaitGone(SplashHostWindow frame, unsigned timeout_ms);

/* A short English text for a status: "done", "no SplashWnd program is running", ... */
const char* SplashHostStatusText(SplashHostStatus status);

#ifdef __cplusplus
}
#endif

/* clang-format on */

#endif /* SPLASHWND_HOST_H */
