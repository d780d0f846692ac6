#!/usr/bin/env python3
"""Page calls per second while an update downloads and installs, against idle.

Each round starts the echo host (the application with an echo plug-in) on a
fresh home whose start page calls the echo plug-in one call at a time: first
idle, then from the moment it asks `downloadUpdates` for the archive (served
from 127.0.0.1) until the update answers. Prints both rates, their ratio and
the longest wait for one answer, per round and as medians, and, from a
watch inside the process, the longest time the main thread stayed away from
its loop in each phase.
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


def package_with_page(package, page, archive_url, work):
    copy = work / "package"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    config = json.loads((copy / "config.json").read_text())
    config.setdefault("plugins", {})["Echo"] = {"class": "FendaroEchoProbe"}
    (copy / "config.json").write_text(json.dumps(config, indent=2))
    (copy / "www" / "index.html").write_text(page.read_text().replace("@ARCHIVE@", archive_url))
    return copy


def one_round(echo_host, package, work, index, timeout=300):
    home = work / f"home-{index}"
    report = work / f"report-{index}.jsonl"
    env = dict(os.environ, FENDARO_HOME=str(home), FENDARO_E2E_REPORT=str(report), NO_AT_BRIDGE="1")
    process = subprocess.Popen([echo_host, "--bundle", str(package)], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + timeout
        while time.time() < deadline and process.poll() is None:
            if report.exists() and report.read_text().strip():
                return json.loads(report.read_text().splitlines()[0])
            time.sleep(0.1)
        raise RuntimeError("the page sent no report")
    finally:
        end(process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("echo_host", "package", "page", "archive"):
        parser.add_argument("--" + name.replace("_", "-"), required=True)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    archive = pathlib.Path(args.archive).resolve()
    server = serve(archive.parent)
    url = f"http://127.0.0.1:{server.server_address[1]}/{archive.name}"
    with tempfile.TemporaryDirectory(prefix="fendaro-during-install-") as folder:
        work = pathlib.Path(folder)
        package = package_with_page(pathlib.Path(args.package), pathlib.Path(args.page), url, work)
        rounds = [one_round(args.echo_host, package, work, index) for index in range(args.rounds)]
    server.shutdown()

    print(f"archive: {archive} ({archive.stat().st_size / 1e6:.1f} MB), rounds: {args.rounds}")
    for r in rounds:
        print(f"  idle {r['idle']['callsPerSecond']:8.0f}/s  during {r['during']['callsPerSecond']:8.0f}/s "
              f"({r['during']['milliseconds']:.0f} ms, {r['outcome']})  ratio "
              f"{r['during']['callsPerSecond'] / r['idle']['callsPerSecond']:.2f}  longest wait "
              f"{r['during']['longestWaitMilliseconds']:.1f} ms (idle {r['idle']['longestWaitMilliseconds']:.1f})  "
              f"main thread away at most {r['during']['mainThread']['longestMilliseconds']:.1f} ms, "
              f"{r['during']['mainThread']['overAFrame']} times over a frame "
              f"(idle {r['idle']['mainThread']['longestMilliseconds']:.1f} ms, "
              f"{r['idle']['mainThread']['overAFrame']})")
    ratios = [r["during"]["callsPerSecond"] / r["idle"]["callsPerSecond"] for r in rounds]
    waits = [r["during"]["longestWaitMilliseconds"] for r in rounds]
    print(f"median idle {statistics.median(r['idle']['callsPerSecond'] for r in rounds):.0f}/s, during "
          f"{statistics.median(r['during']['callsPerSecond'] for r in rounds):.0f}/s")
    print(f"ratio during/idle: median {statistics.median(ratios):.2f} [{min(ratios):.2f}, {max(ratios):.2f}] "
          "(goal: at least 0.5)")
    print(f"longest wait for an answer during the update: median {statistics.median(waits):.1f} ms "
          f"[{min(waits):.1f}, {max(waits):.1f}] (goal: the update blocks the main thread at most 16 ms)")
    away = [r["during"]["mainThread"]["longestMilliseconds"] for r in rounds]
    idle_away = [r["idle"]["mainThread"]["longestMilliseconds"] for r in rounds]
    print(f"longest time the main thread stayed away from its loop: during the update median {statistics.median(away):.1f} ms "
          f"[{min(away):.1f}, {max(away):.1f}], idle {statistics.median(idle_away):.1f} ms "
          f"[{min(idle_away):.1f}, {max(idle_away):.1f}] (goal: at most 16 ms)")
    return 0 if all(r["outcome"] == "installed" for r in rounds) else 1


if __name__ == "__main__":
    sys.exit(main())
