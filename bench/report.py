"""The table of medians and ratios from one benchmark run: Google Benchmark's JSON for the
image library, and the JSON lines of host.py and startup.py.

    report.py IMAGE_JSON HOST_JSONL STARTUP_JSONL    (a missing file is left out)

Prints a Markdown table; a ratio that misses its target is marked "missed".
"""

import json
import os
import sys

# group: (what the subject is compared with, the lowest acceptable baseline time / subject time)
IMAGE_TARGETS = {
    "read_bmp8": {"stb_image": 1.0},
    "read_bmp24": {"stb_image": 1.0, "fresh_buffers": 0.8},
    "read_bmp32": {"stb_image": 1.0, "fresh_buffers": 0.8},
    "read_rle8": {"fresh_buffers": 0.5},
    "stretch_up2": {"memcpy": 0.5},
    "stretch_down2": {"memcpy": 0.5},
    "write_bmp24": {"memcpy": 0.3},
    "write_rle8": {"memcpy": 0.2},
    "read_rle16": {"memcpy": 0.2},
    "convert_bits8": {"memcpy": 0.2},
}
BASELINES = ("memcpy", "fresh_buffers", "fresh_block", "stb_image", "source_rows")


def verdict(ratio, target, higher_is_better=True):
    if target is None:
        return ""
    ok = ratio >= target if higher_is_better else ratio <= target
    return f"{'≥' if higher_is_better else '≤'} {target:g}: {'met' if ok else 'missed'}"


def image_rows(path):
    with open(path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        group, subject = b["run_name"].split("/")[:2]
        medians.setdefault(group, {})[subject] = b["real_time"]  # milliseconds
    rows = []
    for group, subjects in medians.items():
        ours = next(s for s in subjects if s not in BASELINES)
        for baseline in BASELINES:
            if baseline in subjects:
                ratio = subjects[baseline] / subjects[ours]
                target = IMAGE_TARGETS.get(group, {}).get(baseline)
                rows.append((group, f"{ours} {subjects[ours]:.2f} ms",
                             f"{baseline} {subjects[baseline]:.2f} ms",
                             f"{ratio:.2f}× the baseline's speed", verdict(ratio, target)))
    return rows


def lines(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def host_rows(path):
    found = {(r["group"], r["subject"]): r for r in lines(path)}
    rows = []
    for group in ("host_alone", "host_concurrent"):
        ours, echo = found.get((group, "WM_SPLASH_GETWINDOW")), found.get((group, "echo server"))
        if not ours or not echo:
            continue
        label = f"{group} ({ours['clients']} client{'s' if ours['clients'] > 1 else ''})"
        for key, unit in (("median_us", "µs"), ("p99_us", "µs")):
            ratio = ours[key] / echo[key]
            rows.append((label, f"{key[:-3]} {ours[key]:.0f} {unit}", f"echo {echo[key]:.0f} {unit}",
                         f"{ratio:.2f}× the echo's latency", verdict(ratio, 2.0, False)))
        ratio = ours["per_second"] / echo["per_second"]
        rows.append((label, f"{ours['per_second']:.0f} requests/s",
                     f"echo {echo['per_second']:.0f} requests/s", f"{ratio:.2f}× the echo's rate", ""))
    return rows


def startup_rows(path):
    found = lines(path)
    rows = []
    for r in found:
        if r["group"].startswith("startup") and r["subject"] == "SplashWnd":
            limit = next(x for x in found if x["group"] == r["group"] and x["subject"] != "SplashWnd")
            ratio = r["visible_ms"] / limit["visible_ms"]
            rows.append((r["group"], f"first paint {r['visible_ms']:.1f} ms",
                         f"minimal Xlib {limit['visible_ms']:.1f} ms",
                         f"{ratio:.2f}× the limit's time", verdict(ratio, 1.25, False)))
            ratio = r["maxrss_kb"] / limit["maxrss_kb"]
            rows.append((r["group"], f"peak RSS {r['maxrss_kb'] / 1024:.1f} MB",
                         f"minimal Xlib {limit['maxrss_kb'] / 1024:.1f} MB",
                         f"{ratio:.2f}× the limit's memory", verdict(ratio, 2.0, False)))
        elif r["group"] == "dismissal":
            rows.append((f"dismissal by {r['subject']}", f"hidden after {r['hidden_ms']:.1f} ms",
                         f"ended after {r['ended_ms']:.1f} ms",
                         f"{r['ended_ms'] - r['design_ms']:+.1f} ms against the {r['design_ms']} ms wait", ""))
    return rows


def main(paths):
    makers = (image_rows, host_rows, startup_rows)
    rows = []
    for maker, path in zip(makers, paths):
        if os.path.exists(path):
            rows += maker(path)
    print("| case | SplashWnd (median) | baseline (median) | ratio | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
