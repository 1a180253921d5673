"""Host round trips: the program on the headless screen without a timer, asked for its splash
window by bench_host_client; then the echo server asked by bench_echo_client, the limit.

    host.py BENCH_BUILD_DIR [--count N] [--clients N]

Prints one JSON object a line.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def run(command, env):
    r = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise SystemExit(f"host.py: {os.path.basename(command[0])}: {r.stderr.strip()}")
    sys.stdout.write(r.stdout)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--clients", type=int, default=50)
    opts = parser.parse_args()
    bench = os.path.join(opts.build, "bench")
    counts = [str(opts.count), str(opts.clients)]
    with tempfile.TemporaryDirectory() as folder:
        endpoints = os.path.join(folder, "endpoints")
        os.mkdir(endpoints, 0o700)
        env = dict(os.environ, SPLASHWND_DISPLAY="headless", SPLASHWND_ENDPOINT_DIR=endpoints)
        exe = shutil.copy(os.path.join(opts.build, "splashwnd"), folder)
        with open(os.path.join(folder, "Program Settings.ini"), "w") as f:
            f.write("[OEM]\nSplashWndTime=0\n")
        program = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL)
        try:
            run([os.path.join(bench, "bench_host_client"), *counts], env)
        finally:
            subprocess.run([os.path.join(opts.build, "tools", "splashctl", "splashctl"), "close"],
                           env=env, capture_output=True, timeout=30)
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()

        socket = os.path.join(folder, "echo.sock")
        server = subprocess.Popen([os.path.join(bench, "bench_echo_server"), socket])
        try:
            deadline = time.monotonic() + 10
            while not os.path.exists(socket) and time.monotonic() < deadline:
                time.sleep(0.01)
            run([os.path.join(bench, "bench_echo_client"), socket, *counts], env)
        finally:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
