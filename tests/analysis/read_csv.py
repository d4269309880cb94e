#!/usr/bin/env python3
"""Reads the CSV files of `vezctl export` back with Python's csv module, as a lab's script
would, and checks their shape: the header names and units, the row counts, every number.

usage: read_csv.py DIR NAME POINTS CYCLES
"""
import csv
import sys
from pathlib import Path

POINTS = ["cycle", "step", "mode", "time_s", "test_time_s", "voltage_V", "current_A",
          "esr_ohm", "charge_Ah", "energy_Wh"]
CYCLES = ["cycle", "charge_Ah", "discharge_Ah", "charge_energy_Wh", "discharge_energy_Wh",
          "coulombic_efficiency", "energy_efficiency", "capacity_retention",
          "mean_discharge_voltage_V", "esr_ohm", "esr_charge_ohm", "esr_discharge_ohm",
          "duration_s", "points"]
DQDV = ["cycle", "step", "direction", "voltage_V", "dqdv_Ah_per_V"]
TEXT = {"mode", "direction"}


def read(path, header):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
        f.seek(0)
        first = next(csv.reader(f))
    if first != header:
        sys.exit(f"{path}: header {first}, expected {header}")
    for n, row in enumerate(rows, 2):
        if None in row or len(row) != len(header):
            sys.exit(f"{path}:{n}: {len(row)} fields")
        for name, value in row.items():
            if name not in TEXT and value != "":
                float(value)
    return rows


def main():
    folder, name, points, cycles = Path(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rows = read(folder / f"{name}-points.csv", POINTS)
    if len(rows) != points:
        sys.exit(f"{len(rows)} point rows, expected {points}")
    times = [float(r["test_time_s"]) for r in rows]
    if any(b < a for a, b in zip(times, times[1:])):
        sys.exit("test_time_s goes back")
    summary = read(folder / f"{name}-cycles.csv", CYCLES)
    if len(summary) != cycles:
        sys.exit(f"{len(summary)} cycle rows, expected {cycles}")
    # The final steps are no cycle: their points have no row of figures.
    of_cycles = sum(1 for r in rows if any(r["cycle"] == c["cycle"] for c in summary))
    if sum(int(r["points"]) for r in summary) != of_cycles:
        sys.exit("the cycles' points do not add up to their point rows")
    if not read(folder / f"{name}-dqdv.csv", DQDV):
        sys.exit("no dQ/dV rows")
    print(f"{len(rows)} points, {len(summary)} cycles read")


if __name__ == "__main__":
    main()
