#!/usr/bin/env python3
"""Prints one table row per hyperfine JSON export: the median time of qor, of
the peer, and their ratio (qor / peer).

  table.py RESULT.json...

Each export holds the commands named "qor" and, where the peer is installed,
"peer"; a benchmark name is the file name without ".json".
"""
import json
import os
import sys


def main():
    rows = [("benchmark", "qor [s]", "peer [s]", "qor/peer")]
    for path in sys.argv[1:]:
        with open(path) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        name = os.path.splitext(os.path.basename(path))[0]
        qor = results.get("qor", {}).get("median")
        peer = results.get("peer", {}).get("median")
        rows.append((name,
                     "%.3f" % qor if qor is not None else "-",
                     "%.3f" % peer if peer is not None else "-",
                     "%.2f" % (qor / peer) if qor is not None and peer else "-"))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    for i, row in enumerate(rows):
        print("  ".join(cell.ljust(widths[0]) if j == 0 else cell.rjust(widths[j])
                        for j, cell in enumerate(row)))
        if i == 0:
            print("  ".join("-" * w for w in widths))


if __name__ == "__main__":
    main()
