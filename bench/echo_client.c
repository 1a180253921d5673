/* Round trips to the echo server, one client alone and then `clients` at once.
 *
 *   bench_echo_client SOCKET_PATH COUNT CLIENTS */
#include "echo_wire.h"
#include "latency.h"

#include <stdio.h>
#include <stdlib.h>

static const char* s_path;

static int RoundTrip(void)
{
    return EchoRoundTrip(s_path);
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: bench_echo_client SOCKET_PATH COUNT CLIENTS\n");
        return 1;
    }
    s_path = argv[1];
    const int count = atoi(argv[2]);
    const int clients = atoi(argv[3]);
    if (!MeasureRoundTrips("host_alone", "echo server", 1, count, RoundTrip) ||
        !MeasureRoundTrips("host_concurrent", "echo server", clients, count, RoundTrip))
    {
        fprintf(stderr, "bench_echo_client: a request failed\n");
        return 3;
    }
    return 0;
}
