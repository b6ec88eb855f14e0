#!/usr/bin/env python3
"""Differential test of brave and cautious query answering.

Seeded random programs (generate.py) and seeded instances of three
encodings (reachability, same generation, strategic companies) get a random
query, ground or non-ground, with positive and negated literals. QOR answers
it bravely and cautiously with the magic-sets rewriting (the default),
without it (-ODMS-), with the optimised rewriting (-OODMS), and with and
without the query pruning (--x-no-query-pruning); all runs must print the
same, and that must be the peer's answer: clingo with --enum-mode=brave or
cautious and a #show of the query atoms, or for a ground query the
satisfiability of the program with the query's constraints.

  query.py --qor PATH [--peer clingo] [--seed N] [--count N] [--verbose]

Ends with "query: N passed, N failed, N skipped"; without the peer only the
QOR runs are compared with each other.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402
import qorlang  # noqa: E402
from qorlang import Atom, Const, Int, Literal, Var  # noqa: E402

TIMEOUT = 20
OPTION_SETS = [[], ["-ODMS-"], ["-OODMS"], ["--x-no-query-pruning"],
               ["-ODMS-", "--x-no-query-pruning"]]


# ------------------------------------------------------------------ queries

def random_query(rng, preds, domain, ground):
    """One or two literals over `preds` ((name, arity) pairs): the first
    positive, a second one positive or negated (then with variables of the
    first only)."""
    names = ["X", "Y", "Z"]

    def args(arity, variables, anonymous=True):
        out = []
        for _ in range(arity):
            if ground or not variables or rng.random() < 0.35:
                out.append(rng.choice(domain))
            elif anonymous and rng.random() < 0.1:
                out.append(Var("_"))
            else:
                out.append(Var(rng.choice(variables)))
        return out

    name, arity = rng.choice(preds)
    first = Literal(Atom(name, args(arity, names)))
    lits = [first]
    if rng.random() < 0.4:
        bound = [v.name for v in first.atom.args if isinstance(v, Var) and v.name != "_"]
        name, arity = rng.choice(preds)
        neg = rng.random() < 0.5
        second = Literal(Atom(name, args(arity, bound if neg else names, not neg)), neg)
        # A body holds a literal once.
        if qorlang.literal_text(second) != qorlang.literal_text(first):
            lits.append(second)
    return lits


def query_variables(lits):
    """The variables in order of first appearance, every "_" its own."""
    out = []
    for lit in lits:
        for term in lit.atom.args:
            if isinstance(term, Var) and (term.name == "_" or term.name not in out):
                out.append(term.name)
    return out


def peer_query(lits):
    """The peer's program text for the query and whether it is ground."""
    variables = query_variables(lits)
    if not variables:
        return None, True
    fresh = iter(range(1000))
    written = []
    head = []
    for lit in lits:
        terms = []
        for term in lit.atom.args:
            if isinstance(term, Var) and term.name == "_":
                name = "Anon%d" % next(fresh)
                head.append(name)
                terms.append(name)
            else:
                if isinstance(term, Var) and term.name not in head:
                    head.append(term.name)
                terms.append(str(term))
        atom = lit.atom.pred + ("(%s)" % ",".join(terms) if terms else "")
        written.append(("not " if lit.neg else "") + atom)
    return "__q(%s) :- %s.\n#show __q/%d.\n" % (",".join(head), ", ".join(written), len(head)), \
        False


def query_text(lits):
    return ", ".join(qorlang.literal_text(l) for l in lits) + "?"


# ------------------------------------------------------------------- runners

def run_qor(qor, text, options):
    try:
        proc = subprocess.run([qor, "-silent"] + options + ["--"], input=text.encode(),
                              capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "time-out"
    if proc.returncode != 0:
        return "status %d: %s" % (proc.returncode, proc.stderr.decode(errors="replace"))
    return proc.stdout.decode(errors="replace")


def split_args(text):
    out, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            out.append(text[start:i])
            start = i + 1
    out.append(text[start:])
    return out


def peer_answer(peer, program_text, lits, brave):
    """What QOR must print, or None when the peer takes too long."""
    rule, ground = peer_query(lits)
    text = program_text
    literal_texts = [("not " if l.neg else "") + l.atom.text() for l in lits]
    if brave:
        for lit in lits:
            if not lit.atom.variables():
                text += ":- %s%s.\n" % ("" if lit.neg else "not ", lit.atom.text())
    elif ground:
        text += ":- %s.\n" % ", ".join(literal_texts)
    options = ["--outf=2", "-"]
    if ground:
        options = ["--models=1"] + options
    else:
        text += rule
        options = ["--enum-mode=%s" % ("brave" if brave else "cautious"), "0"] + options
    try:
        proc = subprocess.run([peer] + options, input=text.encode(), capture_output=True,
                              timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    if proc.returncode not in (0, 10, 20, 30):
        raise RuntimeError("peer failed:\n%s\n%s" % (proc.stderr.decode(), text))
    result = json.loads(proc.stdout)
    satisfiable = result.get("Result") != "UNSATISFIABLE"
    query = ", ".join(literal_texts)
    if ground:
        if brave:
            return query + (" is bravely true.\n" if satisfiable else " is bravely false.\n")
        return query + (" is cautiously false.\n" if satisfiable else " is cautiously true.\n")
    if not satisfiable:
        return "No stable model found.\n"
    witnesses = [w for call in result.get("Call", []) for w in call.get("Witnesses", [])]
    last = witnesses[-1]["Value"] if witnesses else []
    answers = sorted(", ".join(split_args(atom[len("__q("):-1])) for atom in last)
    return "".join(a + "\n" for a in answers)


def normalise(output, ground):
    """QOR prints the answers in atom order; they are compared as sets."""
    if ground or output.startswith("No stable model") or output.startswith("status") or \
            output == "time-out":
        return output
    return "".join(line + "\n" for line in sorted(output.splitlines()))


# ------------------------------------------------------------------ programs

def encoding(rng):
    """(program text, [(predicate, arity)], domain) of a random instance of
    one of the three encodings."""
    kind = rng.randrange(3)
    nodes = rng.randint(4, 9)
    domain = [Const("n%d" % i) for i in range(nodes)]
    if kind == 0:
        edges = {(rng.randrange(nodes), rng.randrange(nodes)) for _ in range(nodes * 2)}
        facts = "".join("edge(n%d,n%d). " % e for e in sorted(edges))
        rules = ("reach(X,Y) :- edge(X,Y).\nreach(X,Y) :- edge(X,Z), reach(Z,Y).\n"
                 "in(X) v out(X) :- reach(n0,X).\nsafe(X) :- in(X), not blocked(X).\n"
                 "blocked(Y) :- in(X), edge(X,Y), out(Y).\n")
        return facts + "\n" + rules, [("reach", 2), ("safe", 1), ("in", 1)], domain
    if kind == 1:
        facts = "".join("par(n%d,n%d). " % (i, rng.randrange(i)) for i in range(1, nodes))
        rules = ("sg(X,X) :- par(X,_).\nsg(X,Y) :- par(X,XP), sg(XP,YP), par(Y,YP).\n"
                 "pick(X) v skip(X) :- sg(X,Y), X != Y.\n")
        return facts + "\n" + rules, [("sg", 2), ("pick", 1)], domain
    products = nodes
    companies = rng.randint(3, 5)
    comp = [Const("c%d" % i) for i in range(companies)]
    lines = []
    for p in range(products):
        a, b = rng.sample(range(companies), 2)
        lines.append("prod(p%d,c%d,c%d)." % (p, a, b))
    for c in range(companies):
        owners = rng.sample(range(companies), 2)
        if c not in owners:
            lines.append("contr(c%d,c%d,c%d)." % (c, owners[0], owners[1]))
    rules = ("strat(X) v strat(Y) :- prod(_,X,Y).\n"
             "strat(W) :- contr(W,X,Y), strat(X), strat(Y).\n"
             "both(X,Y) :- strat(X), strat(Y), X != Y.\n")
    return " ".join(lines) + "\n" + rules, [("strat", 1), ("both", 2)], comp


def random_case(args, seed):
    rng = random.Random(seed * 7919 + 11)
    if seed % 3 == 0:
        text, preds, domain = encoding(rng)
        program = qorlang.parse(text)
    else:
        g = generate.Generator(seed)
        program = g.program()
        preds = [(g.pred_name(p, allow_strong=False), p.arity) for p in g.preds if not p.edb]
        domain = g.domain
    ground = rng.random() < 0.3
    lits = random_query(rng, preds, domain, ground)
    qor_text = qorlang.to_qor(program) + query_text(lits) + "\n"
    is_ground = not query_variables(lits)
    outcomes = []
    for brave in (True, False):
        mode = "-brave" if brave else "-cautious"
        expected = None
        if args.peer_path:
            try:
                peer_text = qorlang.to_peer(program)
            except qorlang.Unsupported:
                peer_text = None
            if peer_text is not None:
                expected = peer_answer(args.peer_path, peer_text, lits, brave)
        first = None
        for options in OPTION_SETS:
            got = normalise(run_qor(args.qor, qor_text, [mode] + options), is_ground)
            label = "qor %s %s" % (mode, " ".join(options))
            if expected is not None and got != normalise(expected, is_ground):
                return "fail", "%s vs peer:\n%s\nexpected:\n%s" % (label, got, expected), qor_text
            if first is not None and got != first:
                return "fail", "%s differs from the default:\n%s\ndefault:\n%s" % (
                    label, got, first), qor_text
            first = got
        outcomes.append(expected is not None)
    return ("pass" if all(outcomes) else "skip"), "", qor_text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--qor", required=True)
    parser.add_argument("--peer", default="clingo")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    args.peer_path = shutil.which(args.peer)
    counts = {"pass": 0, "fail": 0, "skip": 0}
    seeds = range(args.seed, args.seed + args.count)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for seed, (status, detail, text) in zip(seeds, pool.map(lambda s: random_case(args, s),
                                                                seeds)):
            counts[status] += 1
            if status == "fail":
                print("FAIL seed %d: %s" % (seed, detail))
                if args.verbose:
                    print(text)
    print("query: %d passed, %d failed, %d skipped" % (counts["pass"], counts["fail"],
                                                       counts["skip"]))
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
