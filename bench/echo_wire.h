/* What the echo server and its client exchange: the sizes of the endpoint's wire. */
#ifndef BENCH_ECHO_WIRE_H
#define BENCH_ECHO_WIRE_H

#include <stddef.h>

enum
{
    ECHO_REQUEST_SIZE = 12 + 32, /* a header and a message */
    ECHO_REPLY_SIZE = 24
};

/* A listening socket at path (replacing a stale one), or -1 with a message. */
int ListenAt(const char* path);

/* One request and its reply over a new connection to path; false on any failure. */
int EchoRoundTrip(const char* path);

#endif
