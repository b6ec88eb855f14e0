#!/usr/bin/env python3
"""The well-founded model (-wf) and the deterministic consequences (-det)
against brute force, on seeded random propositional programs.

-wf: normal programs without constraints; the expected model is computed by
the alternating fixpoint (true = least fixpoint of G twice, false = the atoms
outside G(true), where G(I) is the least model of the reduct by I). QOR's
"True" list must equal the true atoms and its "Undefined" list the undefined
ones (every undefined atom heads some rule).
-det: disjunctive programs with constraints; every atom printed must be in
every answer set (answer sets enumerated over all interpretations), and a
program printed as inconsistent (no output) must have no answer set.

  wellfounded.py --qor PATH [--seed N] [--count N]

Ends with "wellfounded: N passed, N failed".
"""
import argparse
import itertools
import random
import re
import subprocess
import sys

ATOMS = 7


def name(atom):
    return "a%d" % atom


def random_program(rng, disjunctive):
    rules = []
    for _ in range(rng.randint(1, 9)):
        heads = 1 + (disjunctive and rng.random() < 0.3)
        head = sorted(rng.sample(range(ATOMS), heads))
        body = rng.sample(range(ATOMS), rng.randint(0, 3))
        pos = [a for a in body if rng.random() < 0.5]
        neg = [a for a in body if a not in pos]
        rules.append((head, pos, neg))
    constraints = []
    if disjunctive:
        for _ in range(rng.randint(0, 2)):
            body = rng.sample(range(ATOMS), rng.randint(1, 2))
            pos = [a for a in body if rng.random() < 0.5]
            constraints.append((pos, [a for a in body if a not in pos]))
    return rules, constraints


def text(rules, constraints):
    lines = []
    for head, pos, neg in rules:
        body = [name(a) for a in pos] + ["not " + name(a) for a in neg]
        lines.append(" v ".join(map(name, head)) + (" :- " + ", ".join(body) if body else "") + ".")
    for pos, neg in constraints:
        lines.append(":- " + ", ".join([name(a) for a in pos] + ["not " + name(a) for a in neg]) + ".")
    return "\n".join(lines) + "\n"


def least_model(rules, assumed):
    """Least model of the reduct of a normal program by `assumed`."""
    model = set()
    changed = True
    while changed:
        changed = False
        for head, pos, neg in rules:
            if head[0] not in model and set(pos) <= model and not set(neg) & assumed:
                model.add(head[0])
                changed = True
    return model


def well_founded(rules):
    true = set()
    while True:
        upper = least_model(rules, true)
        new_true = least_model(rules, upper)
        if new_true == true:
            return true, upper - true
        true = new_true


def satisfies(model, rules, constraints):
    for head, pos, neg in rules:
        if set(pos) <= model and not set(neg) & model and not set(head) & model:
            return False
    return all(not (set(pos) <= model and not set(neg) & model) for pos, neg in constraints)


def answer_sets(rules, constraints):
    found = []
    for bits in range(1 << ATOMS):
        model = {a for a in range(ATOMS) if bits >> a & 1}
        if not satisfies(model, rules, constraints):
            continue
        reduct = [(h, p, []) for h, p, n in rules if not set(n) & model]
        smaller = any(
            satisfies(set(sub), reduct, [])
            for size in range(len(model))
            for sub in itertools.combinations(sorted(model), size))
        if not smaller:
            found.append(model)
    return found


def run_qor(qor, program, option):
    result = subprocess.run([qor, "-silent", option, "--"], input=program, capture_output=True,
                            text=True, timeout=30)
    if result.returncode != 0 or result.stderr:
        raise RuntimeError("status %d, stderr %r" % (result.returncode, result.stderr))
    sets = re.findall(r"\{([^}]*)\}", result.stdout)
    return [{int(a.strip()[1:]) for a in s.split(",") if a.strip()} for s in sets]


def check_wf(qor, rng):
    rules, _ = random_program(rng, False)
    program = text(rules, [])
    true, undefined = well_founded(rules)
    printed = run_qor(qor, program, "-wf")
    if printed != [true, undefined]:
        return program, "-wf printed %s, expected True %s Undefined %s" % (printed, true, undefined)
    return None


def check_det(qor, rng):
    rules, constraints = random_program(rng, True)
    program = text(rules, constraints)
    models = answer_sets(rules, constraints)
    printed = run_qor(qor, program, "-det")
    if not printed:
        return (program, "-det found the program inconsistent, it has answer sets %s" %
                models) if models else None
    wrong = [a for a in printed[0] if any(a not in m for m in models)]
    if wrong:
        return program, "-det printed %s, not in every answer set of %s" % (wrong, models)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=500)
    args = parser.parse_args()
    passed = failed = 0
    for i in range(args.count):
        for check in (check_wf, check_det):
            rng = random.Random("%s %d %d" % (check.__name__, args.seed, i))
            failure = check(args.qor, rng)
            if failure:
                failed += 1
                print("FAIL %s seed %d/%d: %s\n%s" % (check.__name__, args.seed, i, failure[1],
                                                     failure[0]))
            else:
                passed += 1
    print("wellfounded: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
