/* Starts a program and watches the X screen from outside: the time from exec until probe
 * pixels of the root window show the expected colours, optionally the time until they no
 * longer do after a host close or a real click (XTEST), the time until the program ends, and
 * its peak memory from wait4. Prints one JSON object.
 *
 *   bench_xwatch [--act close|click X,Y] --probe X,Y,RRGGBB ... -- PROGRAM [ARGS...] */
#include "latency.h"

#include <splashwnd/host.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum
{
    MAX_PROBES = 16,
    POLL_PAUSE_US = 100,
    TIMEOUT_MS = 10000
};

struct Probe
{
    int x, y;
    unsigned long rgb;
};

static struct Probe s_probes[MAX_PROBES];
static int s_nProbes;

static int AllShown(Display* dpy)
{
    const Window root = DefaultRootWindow(dpy);
    for (int i = 0; i < s_nProbes; ++i)
    {
        XImage* image =
            XGetImage(dpy, root, s_probes[i].x, s_probes[i].y, 1, 1, AllPlanes, ZPixmap);
        if (image == NULL)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (pixel != s_probes[i].rgb)
            return 0;
    }
    return 1;
}

/* Whether the program has ended, leaving it to be reaped. */
static int Ended(pid_t pid)
{
    siginfo_t info;
    memset(&info, 0, sizeof info);
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/* Polls until the probes show (want 1) or no longer show (want 0); the milliseconds since
 * start, or -1 when the program ended or the time ran out first. */
static double WaitFor(Display* dpy, int want, double start, pid_t pid)
{
    while (NowNs() - start < TIMEOUT_MS * 1e6)
    {
        if (AllShown(dpy) == want)
            return (NowNs() - start) / 1e6;
        if (Ended(pid))
            return -1;
        usleep(POLL_PAUSE_US);
    }
    return -1;
}

static void Click(Display* dpy, int x, int y)
{
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

static int Usage(void)
{
    fprintf(stderr, "usage: bench_xwatch [--act close|click X,Y] --probe X,Y,RRGGBB ... -- PROGRAM "
                    "[ARGS...]\n");
    return 1;
}

int main(int argc, char** argv)
{
    const char* act = NULL;
    int clickX = 0, clickY = 0;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i)
    {
        if (strcmp(argv[i], "--probe") == 0 && i + 1 < argc && s_nProbes < MAX_PROBES)
        {
            struct Probe* p = &s_probes[s_nProbes++];
            if (sscanf(argv[++i], "%d,%d,%lx", &p->x, &p->y, &p->rgb) != 3)
                return Usage();
        }
        else if (strcmp(argv[i], "--act") == 0 && i + 1 < argc)
        {
            act = argv[++i];
            if (strcmp(act, "click") == 0 &&
                (i + 1 >= argc || sscanf(argv[++i], "%d,%d", &clickX, &clickY) != 2))
                return Usage();
            if (strcmp(act, "close") != 0 && strcmp(act, "click") != 0)
                return Usage();
        }
        else
            return Usage();
    }
    if (i + 1 >= argc || s_nProbes == 0)
        return Usage();
    Display* dpy = XOpenDisplay(NULL);
    if (dpy == NULL)
    {
        fprintf(stderr, "bench_xwatch: cannot open the display\n");
        return 2;
    }

    const double start = NowNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[i + 1], NULL, NULL, argv + i + 1, environ) != 0)
    {
        perror("bench_xwatch: spawn");
        return 2;
    }
    const double visible = WaitFor(dpy, 1, start, pid);
    double hidden = -1;
    double acted = start;
    if (visible >= 0 && act != NULL)
    {
        acted = NowNs();
        if (strcmp(act, "close") == 0)
        {
            if (SplashHostClose(NULL, 0) != SPLASH_HOST_DONE)
                fprintf(stderr, "bench_xwatch: the host close failed\n");
        }
        else
            Click(dpy, clickX, clickY);
        hidden = WaitFor(dpy, 0, acted, pid);
    }
    if (visible < 0)
        kill(pid, SIGKILL);
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    wait4(pid, &status, 0, &usage);
    const double ended = (NowNs() - acted) / 1e6;
    printf("{\"visible_ms\": %.3f, \"hidden_ms\": %.3f, \"ended_ms\": %.3f, \"maxrss_kb\": %ld, "
           "\"exit\": %d}\n",
           visible, hidden, ended, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    XCloseDisplay(dpy);
    return visible >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 3;
}
