/*
 * Times repeated calls to a request function and prints a summary of their latency as one JSON
 * line. A single client runs in this process; several run as forked children, each filling its own
 * slice of one shared array. The parent reaps the children before it sorts that array and prints.
 */
#include "latency.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

double NowNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}

static int CompareDoubles(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    /* A plain difference would be cut to an int, making values 0.4 apart equal; the two tests give
       -1, 0 or 1. */
    return (x > y) - (x < y);
}

/* One client's run, its samples written to its part of the shared array; 0 on success. */
static int RunClient(double* samples, int count, int (*request)(void))
{
    for (int i = 0; i < count; ++i)
    {
        const double start = NowNs();
        if (!request())
            return 1;
        samples[i] = NowNs() - start;
    }
    return 0;
}

int MeasureRoundTrips(const char* group, const char* subject, int clients, int count,
                      int (*request)(void))
{
    const size_t total = (size_t)clients * (size_t)count;
    /* Shared, so that the parent sees what the children write after fork. */
    double* samples = mmap(NULL, total * sizeof *samples, PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (samples == MAP_FAILED)
        return 0;
    int ok = 1;
    const double start = NowNs();
    if (clients == 1)
        ok = RunClient(samples, count, request) == 0;
    else
    {
        for (int c = 0; c < clients; ++c)
        {
            const pid_t pid = fork();
            /* _exit keeps the child from forking further clients and from flushing stdio output
               inherited from the parent. */
            if (pid == 0)
                _exit(RunClient(samples + (size_t)c * count, count, request));
            if (pid < 0)
                ok = 0;
        }
        int status = 0;
        while (wait(&status) > 0)
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ok = 0;
    }
    const double elapsed = NowNs() - start;
    if (ok)
    {
        /* With 1000 samples, sorted indexes 500 and 990 are printed. */
        qsort(samples, total, sizeof *samples, CompareDoubles);
        printf("{\"group\": \"%s\", \"subject\": \"%s\", \"clients\": %d, \"requests\": %zu, "
               "\"median_us\": %.1f, \"p99_us\": %.1f, \"per_second\": %.0f}\n",
               group, subject, clients, total, samples[total / 2] / 1e3,
               samples[total * 99 / 100] / 1e3, (double)total / (elapsed / 1e9));
        fflush(stdout);
    }
    munmap(samples, total * sizeof *samples);
    return ok;
}
