#!/usr/bin/env python3
"""Reads the BDF files of `vezctl export --format bdf` back with pandas, as a lab's script would,
and holds them to the points and cycles CSV files of `vezctl export` of the same test: the labels
with their units, every value, the capacities running on from the start, the metadata beside.

usage: read_bdf.py DIR CSV_DIR NAME
"""
import json
import sys
from pathlib import Path

import pandas as pd

REQUIRED = ["Test Time / s", "Voltage / V", "Current / A"]
COLUMNS = REQUIRED + ["Unix Time / s", "Cycle Count / 1", "Step Count / 1", "Step ID",
                      "Charging Capacity / Ah", "Discharging Capacity / Ah",
                      "Charging Energy / Wh", "Discharging Energy / Wh",
                      "Internal Resistance / ohm"]
SAME = {"Test Time / s": "test_time_s", "Voltage / V": "voltage_V", "Current / A": "current_A",
        "Internal Resistance / ohm": "esr_ohm", "Cycle Count / 1": "cycle", "Step ID": "step"}


def fail(text):
    sys.exit(text)


def check(bdf, points, cycles, meta):
    if list(bdf.columns) != COLUMNS:
        fail(f"columns {list(bdf.columns)}")
    if len(bdf) != len(points):
        fail(f"{len(bdf)} rows, {len(points)} points")
    for label, name in SAME.items():
        if not (bdf[label].to_numpy() == points[name].to_numpy()).all():
            fail(f"{label} differs from {name}")
    # Capacities and energies never fall, and what the cycles gave and took is in them.
    for label in COLUMNS[7:11]:
        if (bdf[label].diff().dropna() < -1e-12).any():
            fail(f"{label} falls")
    for label, name in [("Charging Capacity / Ah", "charge_Ah"),
                        ("Discharging Capacity / Ah", "discharge_Ah")]:
        of_cycles = cycles[name].sum()
        if not (of_cycles - 1e-6 <= bdf[label].iloc[-1]):
            fail(f"{label} ends at {bdf[label].iloc[-1]}, the cycles hold {of_cycles}")
    # BDF's sign: charging adds to the charging capacity while the current is positive.
    rising = bdf["Charging Capacity / Ah"].diff() > 0
    if not (bdf["Current / A"][rising] > 0).all():
        fail("charging capacity grows while the current is not positive")
    steps = bdf["Step Count / 1"]
    if steps.iloc[0] != 1 or (steps.diff().dropna() < 0).any():
        fail("Step Count does not count up from 1")
    start = pd.Timestamp(meta["started_at"]).timestamp()
    unix = bdf["Unix Time / s"] - bdf["Test Time / s"]
    if (abs(unix - start) > 1e-3).any():
        fail(f"Unix Time is not the start ({start}) and the test time")


def main():
    folder, csv_dir, name = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    points = pd.read_csv(csv_dir / f"{name}-points.csv")
    cycles = pd.read_csv(csv_dir / f"{name}-cycles.csv")
    files = sorted(folder.glob("*.bdf.csv")) + sorted(folder.glob("*.bdf.csv.gz"))
    if len(files) != 2:
        fail(f"files {files}")
    for f in files:
        meta_path = Path(str(f).split(".bdf.csv")[0] + ".json")
        meta = json.loads(meta_path.read_text(encoding="utf-8"))
        if meta["data_file"] != f.name or meta["cell"] != "LI-7":
            fail(f"{meta_path}: {meta}")
        if meta["current_sign"] != "positive charging (into the cell), negative discharging":
            fail(meta["current_sign"])
        check(pd.read_csv(f), points, cycles, meta)
    print("ok", [f.name for f in files])


main()
