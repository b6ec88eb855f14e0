#!/usr/bin/env python3
"""Writes N facts edge(A,B). with seeded random five-digit arguments.

  gen_facts.py N SEED > file
"""
import random
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
out = sys.stdout
lines = []
for _ in range(count):
    lines.append(f"edge({rng.randint(10000, 99999)},{rng.randint(10000, 99999)}).\n")
    if len(lines) == 65536:
        out.write("".join(lines))
        lines = []
out.write("".join(lines))
