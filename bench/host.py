"""Host round trips: the program on the headless screen without a timer, asked for its splash
window by bench_host_client; then the echo server asked by bench_echo_client, the limit. The
two take turns for a few rounds, so that both see the same load on a shared machine; each
figure is the median of its rounds.

    host.py BENCH_BUILD_DIR [--count N] [--clients N] [--rounds N]

Prints one JSON object a line.
"""

import argparse
import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(command, env):
    """The JSON lines a client prints, one per group."""
    r = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise SystemExit(f"host.py: {os.path.basename(command[0])}: {r.stderr.strip()}")
    return [json.loads(line) for line in r.stdout.splitlines() if line.strip()]


@contextlib.contextmanager
def program(build, folder, env):
    exe = shutil.copy(os.path.join(build, "splashwnd"), folder)
    with open(os.path.join(folder, "Program Settings.ini"), "w") as f:
        f.write("[OEM]\nSplashWndTime=0\n")
    proc = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL)
    try:
        yield
    finally:
        subprocess.run([os.path.join(build, "tools", "splashctl", "splashctl"), "close"],
                       env=env, capture_output=True, timeout=30)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


@contextlib.contextmanager
def echo_server(bench, socket):
    proc = subprocess.Popen([os.path.join(bench, "bench_echo_server"), socket])
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(socket) and time.monotonic() < deadline:
            time.sleep(0.01)
        yield
    finally:
        proc.kill()
        proc.wait()


def summary(rounds):
    """One line per group and subject: the median of each figure over the rounds."""
    first = rounds[0]
    return dict(first, requests=sum(r["requests"] for r in rounds),
                **{key: statistics.median(r[key] for r in rounds)
                   for key in ("median_us", "p99_us", "per_second")})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=1000, help="requests per client and round")
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--rounds", type=int, default=5)
    opts = parser.parse_args()
    bench = os.path.join(opts.build, "bench")
    counts = [str(opts.count), str(opts.clients)]
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        endpoints = os.path.join(folder, "endpoints")
        os.mkdir(endpoints, 0o700)
        env = dict(os.environ, SPLASHWND_DISPLAY="headless", SPLASHWND_ENDPOINT_DIR=endpoints)
        socket = os.path.join(folder, "echo.sock")
        with program(opts.build, folder, env), echo_server(bench, socket):
            for _ in range(opts.rounds):
                lines = run([os.path.join(bench, "bench_host_client"), *counts], env)
                lines += run([os.path.join(bench, "bench_echo_client"), socket, *counts], env)
                for line in lines:
                    results.setdefault((line["group"], line["subject"]), []).append(line)
    for rounds in results.values():
        print(json.dumps(summary(rounds)))


if __name__ == "__main__":
    sys.exit(main())
