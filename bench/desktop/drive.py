#!/usr/bin/env python3
"""Runs the desktop host against bare WebKitGTK programs and prints the figures.

(a) page-call round trip: calls per second, one call at a time, page -> plug-in
    -> page callback, against a bare script message handler answering by script;
    a small call ("ping") and calls echoing a 100 KB and a 1 MB text, of
    letters and digits and then with a character to escape every few bytes.
(b) launch to start page loaded, the web-content cache already seeded, against
    a bare window loading the same file.
Runs on the display it is given (bench/run.sh provides a virtual one).
"""
import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from processes import end  # noqa: E402  (the shared module lies one folder up)

LOADED = "Page loaded: "


def environment(home, report=None):
    env = dict(os.environ, FENDARO_HOME=str(home), NO_AT_BRIDGE="1")
    if report:
        env["FENDARO_E2E_REPORT"] = str(report)
    return env


def launch_until_loaded(command, env, timeout=60):
    """Starts the program; answers (seconds until the page loaded, its URL)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(timeout, process.kill)
    watchdog.start()
    try:
        for line in process.stderr:
            if line.startswith(LOADED):
                return time.perf_counter() - start, line[len(LOADED):].strip()
        raise RuntimeError("no page loaded: " + " ".join(command))
    finally:
        watchdog.cancel()
        end(process)


def wait_for_report(report, process, timeout=180):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if report.exists() and report.read_text().strip():
            return json.loads(report.read_text().splitlines()[0])
        if process.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError("the round-trip page sent no report")


# name, the round-trip page's query (the echoed text's size, how many calls), the goal ratio
CALL_CASES = [
    ("small", "", 0.95),
    ("100 KB", "size=102400&warmUp=20&calls=500", 0.90),
    ("1 MB", "size=1048576&warmUp=3&calls=60", 0.85),
    ("100 KB escaped", "size=102400&text=escaped&warmUp=20&calls=500", 0.95),
    ("1 MB escaped", "size=1048576&text=escaped&warmUp=3&calls=60", 0.95),
]


def roundtrip_package(package, page, work, name, query):
    copy = work / ("roundtrip-package-" + name.replace(" ", "-"))
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    config = json.loads((copy / "config.json").read_text())
    config.setdefault("plugins", {})["Echo"] = {"class": "FendaroEchoProbe"}
    config["startPage"] = "index.html" + ("?" + query if query else "")
    (copy / "config.json").write_text(json.dumps(config, indent=2))
    shutil.copyfile(page, copy / "www" / "index.html")
    return copy


def calls_per_second(report, program):
    if report.get("mismatches"):
        raise RuntimeError(f"{program}: {report['mismatches']} answers differed from what was sent")
    return report["callsPerSecond"]


def fendaro_roundtrip(echo_host, package, work, index):
    home = work / f"roundtrip-home-{index}"
    report = work / f"roundtrip-report-{index}.jsonl"
    process = subprocess.Popen([echo_host, "--bundle", str(package)], env=environment(home, report),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return calls_per_second(wait_for_report(report, process), "fendaro")
    finally:
        end(process)


def bare_roundtrip(bare_echo, page, query):
    address = page.resolve().as_uri() + ("?" + query if query else "")
    done = subprocess.run([bare_echo, address], env=dict(os.environ, NO_AT_BRIDGE="1"),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=180, check=True)
    return calls_per_second(json.loads(done.stdout.strip().splitlines()[-1]), "bare WebKit")


def launch_figures(args, work):
    home = work / "launch-home"
    env = environment(home)
    command = [args.fendaro, "--bundle", args.package]
    _, start_page = launch_until_loaded(command, env)  # first launch seeds the cache
    fendaro, bare = [], []
    for _ in range(args.rounds):
        fendaro.append(launch_until_loaded(command, env)[0])
        bare.append(launch_until_loaded([args.bare_window, start_page], env)[0])
    return start_page, fendaro, bare


def print_calls(name, ours, theirs, goal):
    # Each round runs both programs one after the other: the ratio within a round
    # is less disturbed by the machine's other work than the ratio of medians.
    ratios = [a / b for a, b in zip(ours, theirs)]
    print(f"(a) page-call round trip, one call at a time: {name}")
    print(f"    fendaro:      {statistics.median(ours):9.1f} calls/s   runs: {', '.join(f'{v:.1f}' for v in ours)}")
    print(f"    bare WebKit:  {statistics.median(theirs):9.1f} calls/s   runs: {', '.join(f'{v:.1f}' for v in theirs)}")
    print(f"    ratio:        {statistics.median(ratios):9.2f}           "
          f"(median of the rounds' ratios; goal: at least {goal:.2f})")
    print(f"    ratios:       {min(ratios):.2f} to {max(ratios):.2f}   runs: {', '.join(f'{v:.2f}' for v in ratios)}")


def main():
    parser = argparse.ArgumentParser()
    for name in ("fendaro", "echo_host", "bare_echo", "bare_window", "package", "page"):
        parser.add_argument("--" + name.replace("_", "-"), required=True)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="fendaro-bench-") as folder:
        work = pathlib.Path(folder)
        page = pathlib.Path(args.page)
        packages = [roundtrip_package(pathlib.Path(args.package), page, work, name, query)
                    for name, query, _ in CALL_CASES]
        ours = [[] for _ in CALL_CASES]
        theirs = [[] for _ in CALL_CASES]
        for index in range(args.rounds):
            for case, (_, query, _) in enumerate(CALL_CASES):
                ours[case].append(fendaro_roundtrip(args.echo_host, packages[case], work, f"{case}-{index}"))
                theirs[case].append(bare_roundtrip(args.bare_echo, page, query))
        start_page, launch_ours, launch_theirs = launch_figures(args, work)

    launch, bare_launch = statistics.median(launch_ours), statistics.median(launch_theirs)
    launch_ratio = statistics.median(a / b for a, b in zip(launch_ours, launch_theirs))
    print(f"rounds: {args.rounds} (medians below)")
    for (name, _, goal), ours_case, theirs_case in zip(CALL_CASES, ours, theirs):
        print_calls(name, ours_case, theirs_case, goal)
    print("(b) launch to start page loaded, cache already seeded")
    print(f"    start page:   {start_page}")
    print(f"    fendaro:      {launch * 1000:9.0f} ms        runs: {', '.join(f'{v * 1000:.0f}' for v in launch_ours)}")
    print(f"    bare WebKit:  {bare_launch * 1000:9.0f} ms        runs: {', '.join(f'{v * 1000:.0f}' for v in launch_theirs)}")
    print(f"    ratio:        {launch_ratio:9.2f}           (median of the rounds' ratios; goal: at most 1.20)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
