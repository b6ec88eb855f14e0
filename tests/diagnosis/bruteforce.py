#!/usr/bin/env python3
"""Diagnoses against brute force over the subsets of the hypotheses.

For a theory T, hypotheses H and observations O, every subset S of H is
tried with the peer solver: abductive diagnosis solves T + S + one
constraint per observation (":- not o." or ":- o."); Reiter's diagnosis
solves T + the positive observations as facts + ":- o." for the negated
ones + S + ":- h." for every h outside S. Each answer set is one diagnosis
S, so QOR's list of diagnoses must equal this multiset (-FD, -FR); the
single-error modes keep the subsets of one hypothesis; the subset-minimal
modes the minimal sets among the diagnoses; -FDmincost prints diagnoses of
the least weight and that weight as its cost.

Checked: the two fixtures of examples/ (the full adder under Reiter's
diagnosis, the network under abductive diagnosis with and without weights)
and seeded random theories without negation (except "not ab" for Reiter),
where -FDmin/-FRmin must also equal the minimal sets among QOR's own
-FD/-FR diagnoses.

  bruteforce.py --qor PATH --examples DIR [--seed N] [--count N]

Ends with "diagnosis: N passed, N failed"; without the peer solver the
checks are skipped and the run exits with 0.
"""
import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ENTRY = re.compile(r"\s*((?:not|non)\s+)?([^.\[%]+?)\s*\.\s*(?:\[\s*(\d+)\s*\])?", re.I)


def read_entries(path):
    """(atom text, negated, weight) for every entry of a .hyp/.obs file."""
    text = "".join(line.split("%")[0] + "\n" for line in open(path, encoding="utf-8"))
    entries = []
    position = 0
    while text[position:].strip():
        match = ENTRY.match(text, position)
        if not match:
            raise ValueError("cannot read %s near %r" % (path, text[position:position + 20]))
        atom = re.sub(r"\s+", "", match.group(2))
        weight = int(match.group(3)) if match.group(3) else 0
        entries.append((atom, bool(match.group(1)), weight))
        position = match.end()
    return entries


def count_answer_sets(program):
    result = subprocess.run(["clingo", "-n", "0", "-q", "-W", "none"], input=program,
                            capture_output=True, text=True, timeout=60)
    match = re.search(r"^Models\s*:\s*(\d+)", result.stdout, re.M)
    if not match:
        raise RuntimeError("peer solver output not understood:\n" + result.stdout + result.stderr)
    return int(match.group(1))


def brute_force(theory, hypotheses, observations, reiter):
    """Every diagnosis as a frozenset of hypothesis texts, once per answer set."""
    diagnoses = []
    for size in range(len(hypotheses) + 1):
        for subset in itertools.combinations(hypotheses, size):
            lines = [theory]
            lines += ["%s." % h for h in subset]
            for atom, negated in observations:
                if reiter:
                    lines.append(":- %s." % atom if negated else "%s." % atom)
                else:
                    lines.append(":- %s." % atom if negated else ":- not %s." % atom)
            if reiter:
                lines += [":- %s." % h for h in hypotheses if h not in subset]
            count = count_answer_sets("\n".join(lines) + "\n")
            diagnoses += [frozenset(subset)] * count
    return diagnoses


def minimal(sets):
    distinct = set(sets)
    return {s for s in distinct if not any(t < s for t in distinct)}


def run_qor(qor, mode, files):
    result = subprocess.run([qor, "-silent", mode] + files, capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise RuntimeError("%s ended with %d: %s" % (mode, result.returncode, result.stderr))
    diagnoses, costs = [], []
    for line in result.stdout.splitlines():
        if line.startswith("Diagnosis:"):
            diagnoses.append(frozenset(line[len("Diagnosis:"):].split()))
        elif line.startswith("Cost ([Weight:Level]): "):
            costs.append(line[len("Cost ([Weight:Level]): "):])
    return diagnoses, costs


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, actual, expected):
        if actual == expected:
            self.passed += 1
            return
        self.failed += 1
        print("FAIL %s\n  QOR:      %s\n  expected: %s" % (name, show(actual), show(expected)))


def show(value):
    if isinstance(value, (list, set)):
        return sorted(" ".join(sorted(s)) for s in value)
    return value


def check_problem(checks, qor, name, files, theory, hypotheses, observations, reiter,
                  weights=None):
    """All modes of one kind on one problem; `weights` maps hypotheses to
    their weights for the -FDmincost check (files[1] is then weighted)."""
    expected = brute_force(theory, hypotheses, observations, reiter)
    plain, minimal_mode, single = ("-FR", "-FRmin", "-FRsingle") if reiter else \
        ("-FD", "-FDmin", "-FDsingle")
    found, _ = run_qor(qor, plain, files)
    checks.expect("%s %s" % (name, plain), sorted(found, key=sorted), sorted(expected, key=sorted))
    negation = any(neg for _, neg in observations) or re.search(r"\bnot\b", theory)
    if reiter or not negation:
        found_min, _ = run_qor(qor, minimal_mode, files)
        checks.expect("%s %s" % (name, minimal_mode), set(found_min), minimal(expected))
        checks.expect("%s %s against %s" % (name, minimal_mode, plain), set(found_min),
                      minimal(found))
    if hypotheses:
        found_single, _ = run_qor(qor, single, files)
        checks.expect("%s %s" % (name, single), sorted(found_single, key=sorted),
                      sorted((s for s in expected if len(s) == 1), key=sorted))
    if weights is not None:
        found_cost, costs = run_qor(qor, "-FDmincost", files)
        cheapest = min((sum(weights[h] for h in s) for s in expected), default=None)
        checks.expect("%s -FDmincost costs" % name,
                      [sum(weights[h] for h in s) for s in found_cost],
                      [cheapest] * len(found_cost) if found_cost else [])
        checks.expect("%s -FDmincost cost line" % name, set(costs),
                      {"<[%d:1]>" % cheapest} if cheapest is not None else set())


def check_examples(checks, qor, examples):
    adder = [os.path.join(examples, "adder." + e) for e in ("dl", "hyp", "obs")]
    check_problem(checks, qor, "adder", adder, open(adder[0]).read(),
                  [h for h, _, _ in read_entries(adder[1])],
                  [(o, neg) for o, neg, _ in read_entries(adder[2])], reiter=True)
    network = [os.path.join(examples, "network." + e) for e in ("dl", "hyp", "obs")]
    entries = read_entries(network[1])
    weights = {h: w for h, _, w in entries}
    hypotheses = [h for h, _, _ in entries]
    observations = [(o, neg) for o, neg, _ in read_entries(network[2])]
    theory = open(network[0]).read()
    with tempfile.TemporaryDirectory() as directory:
        unweighted = os.path.join(directory, "network.hyp")
        with open(unweighted, "w") as out:
            out.write("".join("%s.\n" % h for h in hypotheses))
        check_problem(checks, qor, "network", [network[0], unweighted, network[2]], theory,
                      hypotheses, observations, reiter=False)
    found, costs = run_qor(qor, "-FDmincost", network)
    expected = brute_force(theory, hypotheses, observations, reiter=False)
    cheapest = min(sum(weights[h] for h in s) for s in expected)
    checks.expect("network -FDmincost", [sum(weights[h] for h in s) for s in found], [cheapest])
    checks.expect("network -FDmincost cost", costs, ["<[%d:1]>" % cheapest])


def random_theory(rng, reiter):
    """Rules over four atoms whose bodies draw on the hypotheses (abductive)
    or are guarded by "not ab(c)" (Reiter), a few constraints, and
    observations that the theory has to explain or stay consistent with."""
    atoms = ["a", "b", "c", "d"]
    n = rng.randint(1, 5) if rng.random() < 0.9 else 0
    hypotheses = ["ab(c%d)" % i for i in range(n)] if reiter else \
        ["h%d" % i for i in range(n)]
    rules = []
    for head in atoms:
        for _ in range(rng.randint(0, 2)):
            if reiter:
                body = rng.sample([a for a in atoms if a != head], rng.randint(0, 1))
                if hypotheses and rng.random() < 0.9:
                    body.append("not " + rng.choice(hypotheses))
            elif hypotheses and rng.random() < 0.5:
                body = [rng.choice(hypotheses)]
            else:
                choices = hypotheses * 2 + [a for a in atoms if a != head]
                body = list(dict.fromkeys(rng.choice(choices) for _ in range(rng.randint(1, 2))))
            rules.append(head + (" :- " + ", ".join(body) if body else "") + ".")
    for _ in range(rng.random() < 0.4):
        pool = atoms if reiter else atoms + hypotheses
        rules.append(":- " + ", ".join(rng.sample(pool, rng.randint(1, 2))) + ".")
    heads = sorted({rule[0] for rule in rules if rule[0] in atoms})
    observed = rng.sample(heads, min(len(heads), rng.randint(1, 2)))
    observations = [(o, reiter and rng.random() < 0.2) for o in observed]
    return "\n".join(rules) + "\n", hypotheses, observations


def check_random(checks, qor, seed, count):
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as directory:
        files = [os.path.join(directory, "t." + e) for e in ("dl", "hyp", "obs")]
        for number in range(count):
            reiter = number % 2 == 1
            theory, hypotheses, observations = random_theory(rng, reiter)
            with open(files[0], "w") as out:
                out.write(theory)
            with open(files[1], "w") as out:
                out.write("".join("%s.\n" % h for h in hypotheses))
            with open(files[2], "w") as out:
                out.write("".join("%s%s.\n" % ("not " if neg else "", o)
                                  for o, neg in observations))
            before = checks.failed
            check_problem(checks, qor, "random %d" % number, files, theory, hypotheses,
                          observations, reiter)
            if checks.failed != before:
                print("  theory:\n" + theory + "  hypotheses: %s\n  observations: %s"
                      % (hypotheses, observations))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=100)
    args = parser.parse_args()
    if not shutil.which("clingo"):
        print("diagnosis: peer solver not installed, checks skipped")
        print("diagnosis: 0 passed, 0 failed")
        return 0
    checks = Checks()
    check_examples(checks, args.qor, args.examples)
    check_random(checks, args.qor, args.seed, args.count)
    print("diagnosis: %d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
