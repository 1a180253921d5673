/* Round trips of WM_SPLASH_GETWINDOW to the running program through the host library, one
 * client alone and then `clients` at once.
 *
 *   bench_host_client COUNT CLIENTS */
#include "latency.h"

#include <splashwnd/host.h>

#include <stdio.h>
#include <stdlib.h>

static SplashHostWindow s_frame;

static int GetSplash(void)
{
    SplashHostWindow splash = NULL;
    return SplashHostGetSplash(s_frame, 0, &splash) == SPLASH_HOST_DONE && splash != NULL;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: bench_host_client COUNT CLIENTS\n");
        return 1;
    }
    const int count = atoi(argv[1]);
    const int clients = atoi(argv[2]);
    const SplashHostStatus found = SplashHostFind(10000, &s_frame);
    if (found != SPLASH_HOST_DONE)
    {
        fprintf(stderr, "bench_host_client: %s\n", SplashHostStatusText(found));
        return 2;
    }
    if (!MeasureRoundTrips("host_alone", "WM_SPLASH_GETWINDOW", 1, count, GetSplash) ||
        !MeasureRoundTrips("host_concurrent", "WM_SPLASH_GETWINDOW", clients, count, GetSplash))
    {
        fprintf(stderr, "bench_host_client: a request failed\n");
        return 3;
    }
    return 0;
}
