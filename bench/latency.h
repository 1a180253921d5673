/* Latency samples shared by the round-trip clients: timing, and the summary line they print. */
#ifndef BENCH_LATENCY_H
#define BENCH_LATENCY_H

#include <stddef.h>

/* Monotonic time in nanoseconds. */
double NowNs(void);

/* Runs `clients` processes, each calling request(i) `count` times and timing each call; prints
 * one JSON object with the median and 99th percentile latency in microseconds and the
 * requests per second over the whole run. False when a request or a process failed. */
int MeasureRoundTrips(const char* group, const char* subject, int clients, int count,
                      int (*request)(void));

#endif
