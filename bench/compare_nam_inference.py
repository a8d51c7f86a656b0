#!/usr/bin/env python3
"""Before and after figures for the capture models: runs two builds of
bench_nam_inference in turns (A, B, B, A, ...) pinned to one core, keeps the best
CPU time of each benchmark, and prints a table of the speed-ups.

    bench/compare_nam_inference.py BEFORE AFTER [--repetitions N] [--core C]
                                   [--filter REGEX] [--min-time SECONDS]
                                   [--before-args ARGS] [--after-args ARGS]

--after-args "--nam_kernels=avx2" times the AVX2 forms of a build that has
wider ones, which is what a processor without AVX-512 runs.
"""

import argparse
import json
import os
import subprocess


def run(binary, extra, core, pattern, min_time):
    command = ["taskset", "-c", str(core), binary, "--benchmark_filter=" + pattern,
               "--benchmark_min_time=" + str(min_time), "--benchmark_format=json"] + extra
    report = json.loads(subprocess.run(command, capture_output=True, text=True, check=True).stdout)
    return report["context"].get("load_avg", [0.0])[0], {b["name"]: b["cpu_time"] for b in report["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--filter", default=".")
    parser.add_argument("--min-time", type=float, default=0.3)
    parser.add_argument("--before-args", default="", help="more arguments for the first build")
    parser.add_argument("--after-args", default="", help="more arguments for the second build")
    args = parser.parse_args()

    best = {"before": {}, "after": {}}
    loads = []

    for repetition in range(args.repetitions):
        order = ["before", "after"] if repetition % 2 == 0 else ["after", "before"]

        for which in order:
            extra = getattr(args, which + "_args").split()
            load, times = run(getattr(args, which), extra, args.core, args.filter, args.min_time)
            loads.append(load)

            for name, time in times.items():
                best[which][name] = min(best[which].get(name, float("inf")), time)

    print("best of %d, pinned to core %d; load average %.1f to %.1f"
          % (args.repetitions, args.core, min(loads), max(loads)))
    print("| benchmark | before ms | after ms | speed-up |")
    print("|---|---:|---:|---:|")

    for name, before in best["before"].items():
        after = best["after"].get(name, float("nan"))
        print("| %s | %.3f | %.3f | %.2fx |" % (name, before, after, before / after))


if __name__ == "__main__":
    main()
