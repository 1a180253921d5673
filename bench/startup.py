"""Start-up and dismissal on X, under a private Xvfb started and stopped here.

The program and a minimal Xlib program showing the same picture are started in turn, each
run watched from outside by bench_xwatch: the time from exec until probe pixels of the root
window show the picture, and the peak memory. Then the time the splash takes to go after a
host close and after a real click, against the 500 ms the program waits by design.

    startup.py BENCH_BUILD_DIR SOURCE_DIR [--runs N]

Prints one JSON object a line.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

SCREEN = (1280, 1024)
WAIT_MS = 500  # the program's pause between hiding the splash and ending


class Xvfb:
    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset", "-br",
             "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb", buffering=0) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            self.proc.kill()
            raise SystemExit("startup.py: Xvfb did not start")
        self.display = ":" + number.decode()
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()


def pictures(folder, source_dir):
    """The built-in picture and configured 8-bit and 24-bit 1024 x 768 files."""
    builtin = os.path.join(source_dir, "res", "splash.bmp")
    w, h = 1024, 768
    rgb = Image.new("RGB", (w, h))
    rgb.putdata([((x // 32) * 8 % 256, (y // 24) * 10 % 256, 200 if (x // 64 + y // 48) % 2 else 60)
                 for y in range(h) for x in range(w)])
    deep = os.path.join(folder, "deep.bmp")
    rgb.save(deep)
    indexed = os.path.join(folder, "indexed.bmp")
    rgb.quantize(256).save(indexed)
    return {"built-in": builtin, "8-bit 1024x768": indexed, "24-bit 1024x768": deep}


def probes(path):
    """Up to five points spread over the picture, each inside a flat 3 x 3 patch that is not
    black, so the root's black and a centring rounded either way cannot fool them."""
    image = Image.open(path).convert("RGB")
    w, h = image.size
    px = image.load()
    found = []
    for fx, fy in ((0.5, 0.5), (0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
        cx, cy = int(w * fx), int(h * fy)
        for r in range(0, max(w, h)):
            hit = next(((x, y) for x in range(cx - r, cx + r + 1) for y in (cy - r, cy + r)
                        if 1 <= x < w - 1 and 1 <= y < h - 1 and px[x, y] != (0, 0, 0)
                        and all(px[x + dx, y + dy] == px[x, y]
                                for dx in (-1, 0, 1) for dy in (-1, 0, 1))), None)
            if hit:
                found.append(hit)
                break
    ox, oy = (SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2
    args = []
    for x, y in found:
        r, g, b = px[x, y]
        args += ["--probe", f"{ox + x},{oy + y},{r:02x}{g:02x}{b:02x}"]
    return args, (ox + w // 2, oy + h // 2)


def program_folder(folder, name, exe, picture, time_ms):
    """A folder with the program and its settings: the picture (none: built-in), the time."""
    home = os.path.join(folder, name)
    os.makedirs(home)
    shutil.copy(exe, home)
    lines = ["[OEM]", f"SplashWndTime={time_ms}"]
    if picture:
        shutil.copy(picture, os.path.join(home, "picture.bmp"))
        lines.append("SplashWnd=picture.bmp")
    with open(os.path.join(home, "Program Settings.ini"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return os.path.join(home, os.path.basename(exe))


def watch(build, env, probe_args, command, act=()):
    r = subprocess.run([os.path.join(build, "bench", "bench_xwatch"), *act, *probe_args, "--",
                        *command], env=env, capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise SystemExit(f"startup.py: {' '.join(command)}: {r.stderr.strip()} {r.stdout.strip()}")
    return json.loads(r.stdout)


def emit(**row):
    print(json.dumps(row), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--runs", type=int, default=20)
    opts = parser.parse_args()
    exe = os.path.join(opts.build, "splashwnd")
    xshow = os.path.join(opts.build, "bench", "bench_xshow")
    with tempfile.TemporaryDirectory() as folder, Xvfb() as server:
        endpoints = os.path.join(folder, "endpoints")
        os.mkdir(endpoints, 0o700)
        env = dict(os.environ, DISPLAY=server.display, SPLASHWND_DISPLAY="x11",
                   SPLASHWND_ENDPOINT_DIR=endpoints)
        cases = []
        for i, (name, path) in enumerate(pictures(folder, opts.source).items()):
            probe_args, centre = probes(path)
            program = program_folder(folder, f"p{i}", exe, None if name == "built-in" else path,
                                     WAIT_MS)
            cases.append((name, probe_args, centre, [program], [xshow, path, str(WAIT_MS)]))

        # One warm-up round, then the rounds that count, the two subjects interleaved. Each
        # round runs its cases in an order of its own (the same from run to run): a start
        # right after a large picture's finds the server still busy with it, so a fixed
        # order would always hand that to the same subject.
        runs = [(name, probe_args, subject, command)
                for name, probe_args, _, program, limit in cases
                for subject, command in (("SplashWnd", program), ("minimal Xlib", limit))]
        samples = {}
        for round_no in range(opts.runs + 1):
            order = list(runs)
            random.Random(round_no).shuffle(order)
            for name, probe_args, subject, command in order:
                result = watch(opts.build, env, probe_args, command)
                if round_no > 0:
                    samples.setdefault((name, subject), []).append(result)
        for name, _, subject, _ in runs:
            runs_of = samples[(name, subject)]
            emit(group=f"startup {name}", subject=subject, runs=len(runs_of),
                 visible_ms=statistics.median(r["visible_ms"] for r in runs_of),
                 maxrss_kb=statistics.median(r["maxrss_kb"] for r in runs_of))

        # Dismissal: the splash without a timer, closed by the host or clicked.
        name, probe_args, centre, _, _ = cases[0]
        program = program_folder(folder, "dismiss", exe, None, 0)
        for label, act in (("host close", ["--act", "close"]),
                           ("click", ["--act", "click", f"{centre[0]},{centre[1]}"])):
            runs = [watch(opts.build, env, probe_args, [program], act) for _ in range(opts.runs)]
            emit(group="dismissal", subject=label, runs=len(runs),
                 hidden_ms=statistics.median(r["hidden_ms"] for r in runs),
                 ended_ms=statistics.median(r["ended_ms"] for r in runs), design_ms=WAIT_MS)


if __name__ == "__main__":
    sys.exit(main())
