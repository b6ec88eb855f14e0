#!/usr/bin/env python3
"""Checks the plans qor finds for three small domains against a brute-force
search over all action sequences, written independently of the translation.

  blocks world  every optimistic plan of length 3, and nothing else
  bomb          optimistic plans exist at length 2 but no secure one; at
                length 3 the secure plans are exactly those that work from
                every initial state
  travel        the cheapest plan under two cost levels

  plan_oracle.py --qor PATH
"""
import argparse
import itertools
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run(qor, *args):
    proc = subprocess.run([qor, "-silent", *args], capture_output=True, text=True, timeout=120,
                          cwd=HERE)
    if proc.returncode != 0:
        raise AssertionError(f"qor {' '.join(args)} ended with {proc.returncode}: {proc.stderr}")
    return [line for line in proc.stdout.splitlines() if line.startswith("PLAN")]


def plan_text(steps):
    return "; ".join(step or "(no action)" for step in steps)


def sequences(actions, length):
    # noConcurrency: at most one action per step.
    return itertools.product([None] + actions, repeat=length)


# Blocks world over a, b, c and the table, from b on a and a, c on the table.
BLOCKS = ["a", "b", "c"]


def blocks_plans(length):
    locations = BLOCKS + ["table"]
    actions = [f"move({b},{l})" for b in BLOCKS for l in locations if b != l]
    found = set()
    for seq in sequences(actions, length):
        on = {"a": "table", "b": "a", "c": "table"}
        ok = True
        for step in seq:
            if step is None:
                continue
            b, l = step[5:-1].split(",")
            occupied = set(on.values())
            if b in occupied or (l != "table" and l in occupied):
                ok = False
                break
            on[b] = l
        if ok and on == {"a": "b", "b": "c", "c": "table"}:
            found.add(plan_text(seq))
    return found


def bomb_outcomes(seq, armed):
    armed = dict(armed)
    clogged = False
    for step in seq:
        if step == "flush":
            clogged = False
        elif step is not None:
            if clogged:
                return False
            armed[step[5:-1]] = False
            clogged = True
    return not any(armed.values())


def bomb_plans(length):
    actions = ["dunk(p1)", "dunk(p2)", "flush"]
    initial = [dict(zip(["p1", "p2"], values)) for values in itertools.product([False, True], repeat=2)]
    optimistic, secure = set(), set()
    for seq in sequences(actions, length):
        results = [bomb_outcomes(seq, armed) for armed in initial]
        if any(results):
            optimistic.add(plan_text(seq))
        if all(results):
            secure.add(plan_text(seq))
    return optimistic, secure


TRAVEL_ROADS = [("home", "stop"), ("stop", "work"), ("home", "work")]
TRAVEL_FARE = {("home", "work"): 3, ("home", "stop"): 1, ("stop", "work"): 1}


def travel_cheapest(length):
    actions = [(f"walk({x},{y})", x, y, 4, 0) for x, y in TRAVEL_ROADS]
    actions += [("bus(home,stop)", "home", "stop", 3, 0)]
    actions += [(f"taxi({x},{y})", x, y, 0, TRAVEL_FARE[(x, y)]) for x, y in TRAVEL_ROADS]
    best, plans = None, set()
    for seq in sequences(actions, length):
        at, level1, level2, ok = "home", 0, 0, True
        for step in seq:
            if step is None:
                continue
            name, x, y, c1, c2 = step
            if at != x:
                ok = False
                break
            at, level1, level2 = y, level1 + c1, level2 + c2
        if not ok or at != "work":
            continue
        cost = (level2, level1)
        text = plan_text([s and s[0] + (f":<{s[3]}:1>" if s[3] else f":<{s[4]}:2>") for s in seq])
        if best is None or cost < best:
            best, plans = cost, {text}
        elif cost == best:
            plans.add(text)
    return best, plans


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    qor = parser.parse_args().qor
    failures = []

    def check(name, condition, detail):
        if not condition:
            failures.append(f"{name}: {detail}")

    printed = run(qor, "-FPopt", "blocks.dl", "blocks.plan")
    expected = {"PLAN: " + p for p in blocks_plans(3)}
    check("blocks", set(printed) == expected and len(printed) == len(expected),
          f"printed {sorted(printed)}, expected {sorted(expected)}")

    optimistic, secure = bomb_plans(2)
    printed = run(qor, "-FPopt", "bomb.dl", "bomb.plan")
    check("bomb optimistic", set(printed) == {"PLAN: " + p for p in optimistic} and optimistic,
          f"printed {sorted(set(printed))}, expected {sorted(optimistic)}")
    check("bomb length 2", not secure, f"the search found secure plans {sorted(secure)}")
    for method in ("1", "2"):
        printed = run(qor, "-FPsec", f"-FPcheck={method}", "bomb.dl", "bomb.plan")
        check(f"bomb secure length 2, check {method}", printed == [], f"printed {printed}")
        printed = run(qor, "-FPsec", f"-FPcheck={method}", "-planlength=3", "bomb.dl", "bomb.plan")
        _, secure = bomb_plans(3)
        expected = {"PLAN: " + p for p in secure}
        check(f"bomb secure length 3, check {method}",
              secure and set(printed) == expected and len(printed) == len(expected),
              f"printed {printed}, expected {sorted(expected)}")

    best, plans = travel_cheapest(2)
    printed = run(qor, "-FPopt", "travel.dl", "travel.plan")
    cost = f"<[{best[1]}:1],[{best[0]}:2]>"
    check("travel", len(printed) == 1 and any(printed[0] == f"PLAN: {p}  COST: {cost}" for p in plans),
          f"printed {printed}, expected one of {sorted(plans)} with cost {cost}")

    for failure in failures:
        print("FAILED", failure)
    checks = 8
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
