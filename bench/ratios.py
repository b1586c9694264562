#!/usr/bin/env python3
"""Reads Google Benchmark JSON (with repetitions) on stdin and prints, for each
page, the least CPU time of ExtractCardResult, of the UTF-16 -> UTF-8 -> UTF-16
round trip, and their ratio."""
import json
import sys

runs = json.load(sys.stdin)["benchmarks"]
least = {}
for run in runs:
    if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "min":
        continue
    name = run["run_name"]
    least[name] = min(least.get(name, float("inf")), run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[run["time_unit"]])

def size_of(name):
    return int(name.rsplit("/", 1)[1])


print(f"{'page':<28}{'extract ms':>12}{'round trip ms':>15}{'ratio':>8}{'MB/s':>9}")
for name, extract in sorted(least.items(), key=lambda item: (item[0].split("/")[1], size_of(item[0]))):
    if not name.startswith("BM_Extract/"):
        continue
    page = name[len("BM_Extract/"):]
    trip = least.get("BM_RoundTrip/" + page)
    size = size_of(page)
    rate = size / 1e6 / (extract / 1e3)
    ratio = f"{extract / trip:8.2f}" if trip else f"{'':8}"
    trip_text = f"{trip:15.4g}" if trip else f"{'':15}"
    print(f"{page:<28}{extract:12.4g}{trip_text}{ratio}{rate:9.0f}")
