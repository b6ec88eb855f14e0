#!/usr/bin/env python3
"""Differential test of QOR's answer sets against independent oracles.

Modes:
  random     seeded random programs (generate.py), compared with the peer
             solver (clingo), each run with QOR's default options and with one
             entry of OPTION_ROTATION chosen by the seed;
  brute      tiny seeded random programs compared with the brute-force
             enumerator (bruteforce.py), and with the peer when it is there;
  files      given program files (the classic encodings), compared with the
             peer under every entry of OPTION_ROTATION;
  known      reruns the recorded known failures (see below);
  reduce     shrinks a disagreeing program to a smaller one that still shows
             the same kind of disagreement.

The sets of answer sets are compared as sets (order-insensitive). Programs
with weak constraints are compared by their optimal answer sets: QOR's best
models must be optimal for the peer (run with --opt-mode=optN) and have the
peer's optimal cost; when that cost is in whole units, QOR run with it as
-costbound= must print exactly the peer's optimal answer sets. While QOR
cannot search yet, a run that ends with exactly the internal error
PENDING_MESSAGE is counted as not comparable; every other failure of QOR
(another status, another message, unreadable output, a time-out) fails.
Programs listed by the "% skip-random:" lines of the files in the known
directory are left out (each file there names the symptom it still shows).

  oracle.py random --qor PATH [--peer clingo] [--seed N] [--count N] [--keep DIR] [--large]
  oracle.py brute  --qor PATH [--seed N] [--count N] [--keep DIR]
  oracle.py files  --qor PATH FILE...
  oracle.py known  --qor PATH
  oracle.py reduce --qor PATH [--options="-OH- ..."] [--reference brute] FILE

A run ends with the line "oracle: N passed, N failed, N skipped"; without
the peer, random and files print that they were skipped and exit with 0.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bruteforce  # noqa: E402
import generate  # noqa: E402
import qorlang  # noqa: E402

PENDING_MESSAGE = "An internal error occurred (model generation not available)."

# Option combinations that must not change the answer sets.
OPTION_ROTATION = [
    [],
    ["-OH-"],
    ["--noGUS"],
    ["-OMm=0"],
    ["-OMm=1"],
    ["-OMm=5"],
    ["-OMm=9"],
    ["-OPf"],
    ["-OGo0"],
    ["-OGo1"],
    ["-OGs-"],
    ["-O0"],
    ["--pospts"],
    ["-OH-", "--noGUS", "-OPf"],
    ["-O0", "-OMm=1", "--pospts"],
    ["-OGo0", "-OGs-", "-OMm=5"],
    ["-OGo1", "--noGUS", "-OMm=9", "-OPf"],
    ["--heuristic=1000"],
    ["--nocomplpt"],
]

TIMEOUT = 20
MODEL_LIMIT = 2000


class Outcome:
    """Result of one comparison. status: pass, fail, pending (QOR cannot
    search yet), skip (outside what an oracle handles)."""

    def __init__(self, status, detail="", files=None):
        self.status = status
        self.detail = detail
        self.files = files or {}


def split_atoms(text):
    """Splits "a, p(1,b), q" at the top-level separators."""
    atoms = []
    depth = 0
    quoted = False
    start = 0
    for i, ch in enumerate(text):
        if ch == '"':
            quoted = not quoted
        elif quoted:
            continue
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            atoms.append(text[start:i].strip())
            start = i + 1
    last = text[start:].strip()
    if last:
        atoms.append(last)
    return atoms


def invoke_qor(qor, text, options):
    """Runs QOR on `text`: ("ok", (stdout, stderr)) after a normal end,
    ("pending", None) or ("error", message)."""
    args = [qor, "-silent"] + options + ["--"]
    try:
        proc = subprocess.run(args, input=text.encode(), capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "error", "time-out after %d s" % TIMEOUT
    out = proc.stdout.decode(errors="replace")
    err = proc.stderr.decode(errors="replace")
    if proc.returncode == 99 and PENDING_MESSAGE in err.splitlines():
        return "pending", None
    if proc.returncode != 0:
        return "error", "exit status %d\nstdout:\n%s\nstderr:\n%s" % (proc.returncode, out, err)
    return "ok", (out, err)


def run_qor(qor, text, options):
    """Returns ("ok", answer sets), ("pending", None) or ("error", message)."""
    status, result = invoke_qor(qor, text, options)
    if status != "ok":
        return status, result
    out, err = result
    sets = set()
    for line in out.splitlines():
        if not line:
            continue
        if not (line.startswith("{") and line.endswith("}")):
            return "error", "unexpected output line %r\nstderr:\n%s" % (line, err)
        model = frozenset(split_atoms(line[1:-1]))
        if model in sets:
            return "error", "answer set printed twice: %s" % line
        sets.add(model)
    return "ok", sets


COST_PREFIX = "Cost ([Weight:Level]): "
MODEL_PREFIXES = ("Best model: ", "Current model [maybe not optimal]: ")


def parse_cost(text):
    """"<[2:1],[1.500:2]>" -> ({1: 2000, 2: 1500}, 2): the non-zero entries in
    thousandths and the number of levels; "<0>" -> ({}, 0)."""
    if text == "<0>":
        return {}, 0
    items = re.findall(r"\[(\d+)(?:\.(\d{3}))?:(\d+)\]", text)
    cost = {}
    for whole, thousandths, level in items:
        value = int(whole) * 1000 + int(thousandths or 0)
        if value:
            cost[int(level)] = value
    return cost, len(items)


def run_qor_weak(qor, text, options):
    """For programs with weak constraints: ("ok", [(prefix, model, cost,
    levels)]) in the order printed, or ("pending"/"error", ...) as run_qor."""
    status, result = invoke_qor(qor, text, options)
    if status != "ok":
        return status, result
    out, err = result
    entries = []
    pending = None
    for line in out.splitlines():
        if line.startswith(COST_PREFIX) and pending is not None:
            cost, levels = parse_cost(line[len(COST_PREFIX):])
            entries.append(pending + (cost, levels))
            pending = None
            continue
        prefix = next((p for p in MODEL_PREFIXES if line.startswith(p)), "")
        body = line[len(prefix):]
        if pending is not None or not (body.startswith("{") and body.endswith("}")):
            return "error", "unexpected output line %r\nstdout:\n%s" % (line, out)
        pending = (prefix, frozenset(split_atoms(body[1:-1])))
    if pending is not None:
        return "error", "model without cost line\nstdout:\n%s" % out
    return "ok", entries


def peer_json(peer, options, text):
    """The peer's JSON report on the program `text`, or None when it needs
    more than TIMEOUT seconds."""
    try:
        proc = subprocess.run([peer] + options + ["--outf=2", "-"],
                              input=text.encode(), capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    # The peer's exit status encodes SAT (10), UNSAT (20) and exhaustion (+0/+64).
    if proc.returncode not in (0, 10, 20, 30):
        raise RuntimeError("peer failed (status %d):\n%s\n%s" % (
            proc.returncode, proc.stderr.decode(errors="replace"), text))
    return json.loads(proc.stdout)


def run_peer_optimal(peer, text, levels):
    """The peer's optimal answer sets and their cost ({level: thousandths},
    zeros left out), or None when it cannot prove the optimum within TIMEOUT
    or has more than MODEL_LIMIT optimal answer sets. The peer program has a
    weak constraint of weight 0 on every level from 1 to `levels`, so its
    costs list every level, the highest first."""
    result = peer_json(peer, ["--opt-mode=optN", "--models=0"], text)
    if result is None:
        return None
    if result.get("Result") == "UNSATISFIABLE":
        return set(), {}
    models = result.get("Models", {})
    if models.get("Optimum") != "yes":
        return None
    optimum = models.get("Costs", [])
    sets = set()
    for call in result.get("Call", []):
        for witness in call.get("Witnesses", []):
            if witness.get("Costs", []) == optimum:
                sets.add(frozenset(witness["Value"]))
    if len(sets) > MODEL_LIMIT:
        return None
    cost = {levels - i: value for i, value in enumerate(optimum) if value}
    return sets, cost


def show_cost(cost):
    return "{%s}" % ", ".join("%d@%d" % (cost[l], l) for l in sorted(cost))


def compare_weak(qor, text, expected, optimum, option_sets):
    """Runs QOR with each option list: its best models must be optimal
    answer sets of the peer, with the optimal cost; with the optimum as
    -costbound= (when it is in whole units) it must print all of them."""
    pending = False
    for options in option_sets:
        label = ("qor -silent %s" % " ".join(options)).strip()
        status, entries = run_qor_weak(qor, text, options)
        if status == "pending":
            pending = True
            continue
        if status == "error":
            return Outcome("fail", "%s: %s" % (label, entries), {"options": " ".join(options)})
        models = [e[1] for e in entries]
        detail = None
        if any(e[0] != "Best model: " for e in entries):
            detail = "a model printed without \"Best model: \""
        elif len(set(models)) != len(models):
            detail = "an answer set printed twice"
        elif not expected and models:
            detail = "answer sets printed, the peer has none"
        elif expected and not models:
            detail = "no best model printed"
        elif any(e[2] != optimum for e in entries):
            detail = "cost %s, the peer's optimum is %s" % (
                show_cost(next(e[2] for e in entries if e[2] != optimum)), show_cost(optimum))
        elif not set(models) <= expected:
            detail = difference("%s vs peer optimum" % label, expected, set(models))
        if detail is None and entries and entries[0][3] and \
                all(v % 1000 == 0 for v in optimum.values()):
            bound = ",".join(str(optimum.get(l, 0) // 1000) for l in range(1, entries[0][3] + 1))
            bounded = options + ["-costbound=" + bound]
            label = ("qor -silent %s" % " ".join(bounded)).strip()
            status, entries = run_qor_weak(qor, text, bounded)
            if status == "error":
                return Outcome("fail", "%s: %s" % (label, entries), {"options": " ".join(bounded)})
            got = set(e[1] for e in entries)
            # Only a program without ground rules, whose facts are the one
            # answer set, prints "Best model: " under -costbound= as well.
            if any(e[0] not in ("", "Best model: ") for e in entries):
                detail = "a model printed as not optimal under -costbound="
            elif any(e[2] != optimum for e in entries):
                detail = "a model of another cost than the optimum under -costbound="
            elif got != expected or len(entries) != len(got):
                detail = difference("%s vs peer optimum" % label, expected, got)
        if detail is not None:
            return Outcome("fail", "%s: %s" % (label, detail),
                           {"options": " ".join(options),
                            "qor.out": "\n".join("%s%s %s" % (e[0], "{%s}" % ", ".join(sorted(e[1])),
                                                              show_cost(e[2])) for e in entries)
                            + "\n",
                            "expected.out": show_sets(expected) + "\n" + show_cost(optimum) + "\n"})
    return Outcome("pending" if pending else "pass")


def compare_with_peer(args, program, text, peer_text, option_sets):
    """The peer's answer sets, or with weak constraints its optimal ones,
    compared with QOR's under each option list."""
    weak = program.weak_constraints()
    if not weak:
        expected = run_peer(args.peer_path, peer_text)
        if expected is None:
            return Outcome("skip", "too many answer sets for the peer")
        return compare(args.qor, text, expected, option_sets, "peer")
    result = run_peer_optimal(args.peer_path, peer_text, max(w.level for w in weak))
    if result is None:
        return Outcome("skip", "no proven optimum of the peer")
    return compare_weak(args.qor, text, result[0], result[1], option_sets)


def run_peer(peer, text):
    """The peer's answer sets, or None when it has more than MODEL_LIMIT or
    needs more than TIMEOUT seconds."""
    result = peer_json(peer, ["--models=%d" % (MODEL_LIMIT + 1)], text)
    if result is None:
        return None
    sets = set()
    for call in result.get("Call", []):
        for witness in call.get("Witnesses", []):
            sets.add(frozenset(witness["Value"]))
    if len(sets) > MODEL_LIMIT:
        return None
    return sets


def show_sets(sets):
    return "\n".join("{%s}" % ", ".join(sorted(m)) for m in
                     sorted(sets, key=lambda m: (len(m), sorted(m)))) or "(none)"


def difference(name, expected, got):
    missing = expected - got
    extra = got - expected
    lines = ["%s: %d answer sets expected, %d printed" % (name, len(expected), len(got))]
    if missing:
        lines.append("missing:\n" + show_sets(missing))
    if extra:
        lines.append("not answer sets:\n" + show_sets(extra))
    return "\n".join(lines)


def compare(qor, text, expected, option_sets, oracle_name):
    """Runs QOR with each option list and compares with expected."""
    pending = False
    for options in option_sets:
        status, sets = run_qor(qor, text, options)
        label = "qor -silent %s" % " ".join(options)
        if status == "pending":
            pending = True
            continue
        if status == "error":
            return Outcome("fail", "%s: %s" % (label.strip(), sets),
                           {"options": " ".join(options)})
        if sets != expected:
            return Outcome("fail", difference("%s vs %s" % (label.strip(), oracle_name),
                                              expected, sets),
                           {"options": " ".join(options),
                            "qor.out": show_sets(sets) + "\n",
                            "expected.out": show_sets(expected) + "\n"})
    return Outcome("pending" if pending else "pass")


# ----------------------------------------------------------------- programs

def random_case(args, seed):
    program = generate.generate(seed, large=args.large, weak=True)
    text = qorlang.to_qor(program)
    if excluded(args, text):
        return Outcome("known"), text, None
    peer_text = qorlang.to_peer(program)
    return compare_with_peer(args, program, text, peer_text, rotation_for(args, seed)), \
        text, peer_text


def brute_case(args, seed):
    program = generate.generate(seed, tiny=True, times=True)
    text = qorlang.to_qor(program)
    if excluded(args, text):
        return Outcome("known"), text, None
    try:
        expected = bruteforce.answer_sets(program)
    except bruteforce.TooLarge as e:
        return Outcome("skip", str(e)), text, None
    peer_text = None
    if args.peer_path:
        try:
            peer_text = qorlang.to_peer(program)
        except qorlang.Unsupported:
            peer_text = None
        if peer_text is not None:
            peer_sets = run_peer(args.peer_path, peer_text)
            if peer_sets is not None and peer_sets != expected:
                # The two oracles disagree: the enumerator or the translation
                # is wrong, which is a fault of this harness.
                return Outcome("fail", difference("peer vs brute force", expected, peer_sets),
                               {"peer.out": show_sets(peer_sets) + "\n",
                                "expected.out": show_sets(expected) + "\n"}), text, peer_text
    return compare(args.qor, text, expected, rotation_for(args, seed), "brute force"), \
        text, peer_text


def keep_failure(keep, name, text, peer_text, outcome):
    if not keep:
        return
    os.makedirs(keep, exist_ok=True)
    base = os.path.join(keep, name)
    with open(base + ".dl", "w") as f:
        f.write(text)
    if peer_text is not None:
        with open(base + ".lp", "w") as f:
            f.write(peer_text)
    with open(base + ".txt", "w") as f:
        f.write(outcome.detail + "\n")
    for suffix, content in outcome.files.items():
        with open("%s.%s" % (base, suffix), "w") as f:
            f.write(content if content.endswith("\n") else content + "\n")


def known_files(directory):
    if not directory or not os.path.isdir(directory):
        return []
    return [os.path.join(directory, n) for n in sorted(os.listdir(directory))
            if n.endswith(".dl")]


def known_exclusions(directory):
    """What the known failures keep out of the runs: random seeds
    ("% skip-random: MODE SEED"), options ("% skip-option: OPTION", which
    drops every rotation entry that has it), programs whose text matches a
    regular expression ("% skip-pattern: REGEX") and program files by name
    ("% skip-file: NAME")."""
    seeds = set()
    options = set()
    patterns = []
    files = set()
    for path in known_files(directory):
        with open(path) as f:
            for line in f:
                if line.startswith("% skip-random:"):
                    mode, seed = line.split(":", 1)[1].split()
                    seeds.add((mode, int(seed)))
                elif line.startswith("% skip-option:"):
                    options.update(line.split(":", 1)[1].split())
                elif line.startswith("% skip-pattern:"):
                    patterns.append(re.compile(line.split(":", 1)[1].strip()))
                elif line.startswith("% skip-file:"):
                    files.update(line.split(":", 1)[1].split())
    return seeds, options, patterns, files


def excluded(args, text):
    return any(p.search(text) for p in args.skip_patterns)


def rotation_for(args, seed):
    entry = OPTION_ROTATION[seed % len(OPTION_ROTATION)]
    if not entry or args.skip_options.intersection(entry):
        return [[]]
    return [[], entry]


def run_seeds(args, mode, case):
    seeds = [s for s in range(args.seed, args.seed + args.count)
             if (mode, s) not in args.skip_seeds]
    counts = {"pass": 0, "fail": 0, "pending": 0, "skip": 0, "known": 0}
    failures = []
    started = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for seed, (outcome, text, peer_text) in zip(seeds, pool.map(lambda s: case(args, s), seeds)):
            counts[outcome.status] += 1
            if outcome.status == "fail":
                failures.append(seed)
                print("FAIL %s seed %d: %s" % (mode, seed, outcome.detail.splitlines()[0]))
                if args.verbose:
                    print(text)
                    print(outcome.detail)
                keep_failure(args.keep, "%s-%d" % (mode, seed), text, peer_text, outcome)
    print("%s: seeds %d..%d, %d compared, %d not comparable yet (no search), "
          "%d outside the oracle, %d left out for known failures, %.1f s" % (
              mode, args.seed, args.seed + args.count - 1, counts["pass"] + counts["fail"],
              counts["pending"], counts["skip"], args.count - len(seeds) + counts["known"],
              time.time() - started))
    if failures:
        print("reproduce: oracle.py %s --qor QOR --seed N --count 1 --verbose" % mode)
    return counts


def files_mode(args):
    counts = {"pass": 0, "fail": 0, "pending": 0, "skip": 0, "known": 0}

    def one(path):
        if os.path.basename(path) in args.skip_files:
            return Outcome("known")
        with open(path) as f:
            text = f.read()
        program = qorlang.parse(text)
        rotation = [o for o in OPTION_ROTATION if not args.skip_options.intersection(o)]
        return compare_with_peer(args, program, text, qorlang.to_peer(program), rotation)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for path, outcome in zip(args.files, pool.map(one, args.files)):
            counts[outcome.status] += 1
            name = os.path.basename(path)
            if outcome.status == "fail":
                print("FAIL %s: %s" % (name, outcome.detail))
                with open(path) as f:
                    keep_failure(args.keep, os.path.splitext(name)[0], f.read(), None, outcome)
            elif args.verbose:
                print("%s %s" % (outcome.status, name))
    print("files: %d compared, %d not comparable yet (no search), "
          "%d left out for known failures" % (
              counts["pass"] + counts["fail"], counts["pending"], counts["known"]))
    return counts


def known_mode(args):
    """Runs every known failure with the options its "% options:" line names
    and tells which ones still fail; not part of the CI runs."""
    still = 0
    for path in known_files(args.known):
        with open(path) as f:
            text = f.read()
        options = []
        for line in text.splitlines():
            if line.startswith("% options:"):
                options = line.split(":", 1)[1].split()
        expected = run_peer(args.peer_path, qorlang.to_peer(qorlang.parse(text)))
        if expected is None:
            print("%s: too many answer sets for the peer" % os.path.basename(path))
            continue
        outcome = compare(args.qor, text, expected, [options], "peer")
        name = os.path.basename(path)
        if outcome.status == "fail":
            still += 1
            print("still failing: %s\n%s" % (name, outcome.detail))
        else:
            print("%s: %s (remove the file to bring its runs back)" % (
                name, "passes now" if outcome.status == "pass" else outcome.status))
    return {"pass": 0, "fail": 0, "pending": 0, "skip": still}


# ------------------------------------------------------------------ reduce

def signature(args, text, options):
    """What a disagreement looks like, for the reduction to preserve: the
    kind of QOR failure, or which side has the surplus answer sets."""
    try:
        program = qorlang.parse(text)
        peer_text = qorlang.to_peer(program) if args.reference == "peer" else None
    except (qorlang.ParseError, qorlang.Unsupported):
        return None
    status, sets = run_qor(args.qor, text, options)
    if status == "pending":
        return None
    if status == "error":
        # The exit status and the first line QOR wrote to standard error; a
        # refused input only counts when that is what is being reduced.
        lines = sets.splitlines()
        err = lines[lines.index("stderr:") + 1:] if "stderr:" in lines else []
        return ("error", lines[0], next((l for l in err if l.strip()), ""))
    expected = reference_sets(args, program, peer_text)
    if expected is None or sets == expected:
        return None
    return ("differ", bool(expected - sets), bool(sets - expected))


def reference_sets(args, program, peer_text):
    if args.reference == "peer":
        return run_peer(args.peer_path, peer_text)
    try:
        return bruteforce.answer_sets(program)
    except bruteforce.TooLarge:
        return None


def reduce_mode(args):
    """Greedy delta debugging: drop statements, then body literals, then
    head atoms, as long as the same kind of disagreement remains."""
    options = args.options.split()
    with open(args.files[0]) as f:
        text = f.read()
    target = signature(args, text, options)
    if target is None:
        print("no disagreement to reduce")
        return {"pass": 0, "fail": 0, "pending": 0, "skip": 1}
    program = qorlang.parse(text)

    def still(p):
        return signature(args, qorlang.to_qor(p), options) == target

    changed = True
    while changed:
        changed = False
        for i in range(len(program.statements) - 1, -1, -1):
            saved = program.statements.pop(i)
            if still(program):
                changed = True
            else:
                program.statements.insert(i, saved)
        for st in program.statements:
            if not isinstance(st, qorlang.Rule):
                continue
            for part in (st.body, st.head):
                for i in range(len(part) - 1, -1, -1):
                    if part is st.head and len(part) == 1:
                        break
                    saved = part.pop(i)
                    if still(program):
                        changed = True
                    else:
                        part.insert(i, saved)
    reduced = qorlang.to_qor(program)
    print(reduced, end="")
    print("%% options: %s\n%% disagreement: %s" % (" ".join(options), target))
    status, sets = run_qor(args.qor, reduced, options)
    print("% qor:\n" + (show_sets(sets) if status == "ok" else str(sets)))
    expected = reference_sets(args, program, qorlang.to_peer(program)
                              if args.reference == "peer" else None)
    print("%% %s:\n%s" % (args.reference, show_sets(expected)))
    return {"pass": 0, "fail": 1, "pending": 0, "skip": 0}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["random", "brute", "files", "known", "reduce"])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--qor", required=True)
    parser.add_argument("--peer", default="clingo")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--keep")
    parser.add_argument("--known", default=os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "known"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--options", default="")
    parser.add_argument("--reference", choices=["peer", "brute"], default="peer",
                        help="the oracle that reduce compares with")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--large", action="store_true",
                        help="random mode: larger domains and more predicates")
    args = parser.parse_intermixed_args()
    args.peer_path = shutil.which(args.peer)
    (args.skip_seeds, args.skip_options, args.skip_patterns,
     args.skip_files) = known_exclusions(args.known)
    if args.peer_path is None and args.mode != "brute":
        print("skipped: the peer solver %r is not installed" % args.peer)
        print("oracle: 0 passed, 0 failed, 1 skipped")
        return 0
    if args.mode == "random":
        counts = run_seeds(args, "random", random_case)
    elif args.mode == "brute":
        counts = run_seeds(args, "brute", brute_case)
    elif args.mode == "files":
        counts = files_mode(args)
    elif args.mode == "known":
        counts = known_mode(args)
    else:
        counts = reduce_mode(args)
    print("oracle: %d passed, %d failed, %d skipped" % (
        counts["pass"], counts["fail"],
        counts["pending"] + counts["skip"] + counts.get("known", 0)))
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
