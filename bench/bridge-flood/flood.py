#!/usr/bin/env python3
"""The application while a frame of another origin floods the bridge.

Each round starts the echo host (the application with an echo plug-in) on a
fresh home. Its start page settles, calls the echo plug-in for a second, then
embeds a frame served from 127.0.0.1 that posts, without the bridge's token,
many small page calls and a few texts of many megabytes, while the page goes
on calling the echo plug-in one call at a time. Prints, per round and as
medians: the resident memory of the application's process (the UI process)
before the flood, at its peak and five seconds after; the longest wait of the
page for one answer during the flood, against idle; and the lines the flood
left in the log.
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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from processes import end, serve  # noqa: E402  (the shared module lies one folder up)


def resident_megabytes(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def package_with_page(package, page, frame_url, origin, work):
    copy = work / "package"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    config = json.loads((copy / "config.json").read_text())
    config.setdefault("plugins", {})["Echo"] = {"class": "FendaroEchoProbe"}
    config["allowNavigation"] = [origin]
    (copy / "config.json").write_text(json.dumps(config, indent=2))
    (copy / "www" / "index.html").write_text(page.read_text().replace("@FRAME@", frame_url))
    return copy


def reports(path):
    if not path.exists():
        return {}
    return {entry["phase"]: entry for entry in map(json.loads, path.read_text().splitlines())}


def one_round(echo_host, package, work, index, timeout=300):
    home = work / f"home-{index}"
    report = work / f"report-{index}.jsonl"
    log = work / f"log-{index}.txt"
    env = dict(os.environ, FENDARO_HOME=str(home), FENDARO_E2E_REPORT=str(report), NO_AT_BRIDGE="1")
    with open(log, "w") as log_file:
        process = subprocess.Popen([echo_host, "--bundle", str(package)], env=env,
                                   stdout=subprocess.DEVNULL, stderr=log_file)
    try:
        deadline = time.time() + timeout
        while "settled" not in reports(report):
            if time.time() > deadline or process.poll() is not None:
                raise RuntimeError("the page did not settle")
            time.sleep(0.02)
        before = resident_megabytes(process.pid)
        lines_before = len(log.read_text(errors="replace").splitlines())
        peak = before
        while "flooded" not in reports(report):
            if time.time() > deadline or process.poll() is not None:
                raise RuntimeError("the page sent no report after the flood")
            peak = max(peak, resident_megabytes(process.pid))
            time.sleep(0.02)
        time.sleep(5)
        after = resident_megabytes(process.pid)
        lines = len(log.read_text(errors="replace").splitlines()) - lines_before
        result = reports(report)["flooded"]
        result["memory"] = {"before": before, "peak": max(peak, after), "after": after}
        result["logLines"] = lines
        return result
    finally:
        end(process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("echo_host", "package", "page", "frame"):
        parser.add_argument("--" + name.replace("_", "-"), required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--small", type=int, default=100000)
    parser.add_argument("--large", type=int, default=20)
    parser.add_argument("--large-megabytes", type=int, default=64)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="fendaro-bridge-flood-") as folder:
        work = pathlib.Path(folder)
        site = work / "site"
        site.mkdir()
        (site / "frame.html").write_text(
            pathlib.Path(args.frame).read_text().replace("@SMALL@", str(args.small))
            .replace("@LARGE@", str(args.large)).replace("@LARGE_BYTES@", str(args.large_megabytes << 20)))
        server = serve(site)
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        package = package_with_page(pathlib.Path(args.package), pathlib.Path(args.page),
                                    origin + "/frame.html", origin, work)
        rounds = [one_round(args.echo_host, package, work, index) for index in range(args.rounds)]
        server.shutdown()

    print(f"flood: {args.small} small messages, {args.large} of {args.large_megabytes} MB; rounds: {args.rounds}")
    for r in rounds:
        m = r["memory"]
        print(f"  memory {m['before']:6.0f} MB before, {m['peak']:6.0f} MB at the peak, {m['after']:6.0f} MB after "
              f"(+{m['after'] - m['before']:.0f})  longest wait {r['during']['longestWaitMilliseconds']:7.1f} ms "
              f"(idle {r['idle']['longestWaitMilliseconds']:.1f}), {r['during']['calls']} calls in "
              f"{r['during']['milliseconds']:.0f} ms, flood {r['during']['floodMilliseconds']:.0f} ms, "
              f"{r['logLines']} log lines")
    grown = [r["memory"]["after"] - r["memory"]["before"] for r in rounds]
    peaks = [r["memory"]["peak"] - r["memory"]["before"] for r in rounds]
    waits = [r["during"]["longestWaitMilliseconds"] for r in rounds]
    lines = [r["logLines"] for r in rounds]
    print(f"memory after the flood: median +{statistics.median(grown):.0f} MB [{min(grown):.0f}, {max(grown):.0f}] "
          f"(goal: at most +50 MB); at the peak +{statistics.median(peaks):.0f} MB")
    print(f"longest wait for an answer during the flood: median {statistics.median(waits):.1f} ms "
          f"[{min(waits):.1f}, {max(waits):.1f}] (goal: at most 100 ms)")
    print(f"log lines: median {statistics.median(lines):.0f} [{min(lines)}, {max(lines)}]")
    return 0


if __name__ == "__main__":
    sys.exit(main())
