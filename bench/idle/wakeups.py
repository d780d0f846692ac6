#!/usr/bin/env python3
"""Counts the main thread's wake-ups while a program sits idle on its start page.

A wake-up is a voluntary context switch of the main thread: the main loop went
to sleep in poll and something woke it. Each program is started, left to settle
after its page loaded (WebKit stays busy for a few seconds after a load), and
then watched for a fixed interval; the two programs take turns, round after
round. A sound idle program hardly wakes at all, so the ratio is that of the
totals over every round.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from processes import end  # noqa: E402  (the shared module lies one folder up)

LOADED = "Page loaded: "


def voluntary_switches(pid):
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise RuntimeError("no context switch count for " + str(pid))


def wait_until_loaded(process, timeout=60):
    """Answers the loaded page's address; the rest of the log is drained."""
    watchdog = threading.Timer(timeout, process.kill)
    watchdog.start()
    try:
        for line in process.stderr:
            if line.startswith(LOADED):
                threading.Thread(target=lambda: process.stderr.read(), daemon=True).start()
                return line[len(LOADED):].strip()
        raise RuntimeError("no page loaded: " + " ".join(process.args))
    finally:
        watchdog.cancel()


def idle_wakeups_per_second(command, env, settle, interval):
    """Starts the program, waits for its page, answers (wake-ups per second, page)."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        page = wait_until_loaded(process)
        time.sleep(settle)
        before = voluntary_switches(process.pid)
        time.sleep(interval)
        return ((voluntary_switches(process.pid) - before) / interval if interval else 0.0), page
    finally:
        end(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fendaro", required=True)
    parser.add_argument("--bare-window", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=10.0, help="seconds after the page loaded")
    parser.add_argument("--interval", type=float, default=20.0, help="seconds counted")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="fendaro-idle-") as home:
        env = dict(os.environ, FENDARO_HOME=home, NO_AT_BRIDGE="1")
        command = [args.fendaro, "--bundle", args.package]
        _, start_page = idle_wakeups_per_second(command, env, 0, 0)  # the first launch seeds the cache
        ours, theirs = [], []
        for _ in range(args.rounds):
            ours.append(idle_wakeups_per_second(command, env, args.settle, args.interval)[0])
            theirs.append(idle_wakeups_per_second([args.bare_window, start_page], env, args.settle,
                                                  args.interval)[0])

    print(f"idle main thread, {args.interval:.0f} s after {args.settle:.0f} s of settling, {args.rounds} rounds")
    print(f"    start page:   {start_page}")
    print(f"    fendaro:      {statistics.median(ours):7.2f} wake-ups/s   runs: {', '.join(f'{v:.2f}' for v in ours)}")
    print(f"    bare WebKit:  {statistics.median(theirs):7.2f} wake-ups/s   runs: {', '.join(f'{v:.2f}' for v in theirs)}")
    ratio = f"{sum(ours) / sum(theirs):7.2f}" if sum(theirs) else "    n/a"
    print(f"    ratio:        {ratio}               (of the totals; goal: at most 1.20)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
