#!/usr/bin/env python3
"""Seeded benchmark programs in QOR's input language, written to stdout.

  gen_programs.py tc NODES DEGREE SEED        transitive closure over a random
                                               graph with the given out-degree
  gen_programs.py colour NODES EDGES SEED     graph 3-colouring, random graph
  gen_programs.py hamilton NODES DEGREE SEED  Hamiltonian cycle, random graph
                                               that contains one cycle
  gen_programs.py queens N                    N-queens
  gen_programs.py qbf VARS CLAUSES SEED       2QBF exists-forall by saturation
                                               (not head-cycle-free)
  gen_programs.py strategic COMPANIES SEED    strategic companies (not
                                               head-cycle-free)
  gen_programs.py cover NODES EDGES SEED      minimum vertex cover of a random
                                               graph: fewest nodes (level 2),
                                               then the least node weight

The encodings are the same as those of tests/oracle/encodings; only the
instances grow. Each line of output is one fact or rule.
"""
import random
import sys


def emit(lines):
    sys.stdout.write("\n".join(lines) + "\n")


def tc(nodes, degree, rng):
    lines = []
    for x in range(nodes):
        for y in rng.sample(range(nodes), degree):
            lines.append("edge(%d,%d)." % (x, y))
    lines.append("path(X,Y) :- edge(X,Y).")
    lines.append("path(X,Y) :- edge(X,Z), path(Z,Y).")
    emit(lines)


def reach(nodes, degree, part, rng):
    """Out-degree `degree` edges between nodes n0..n<nodes-1>; the first `part`
    nodes only have edges among themselves, so that from n1 only they are
    reachable, while the others reach everything."""
    lines = []
    for x in range(nodes):
        targets = range(part) if x < part else range(nodes)
        for y in rng.sample(targets, degree):
            lines.append("edge(n%d,n%d)." % (x, y))
    lines.append("reach(X,Y) :- edge(X,Y).")
    lines.append("reach(X,Y) :- edge(X,Z), reach(Z,Y).")
    emit(lines)


def random_edges(nodes, edges, rng):
    """`edges` distinct undirected edges without loops, as edge facts."""
    lines = []
    seen = set()
    while len(seen) < edges:
        x, y = rng.randrange(nodes), rng.randrange(nodes)
        if x != y and (x, y) not in seen and (y, x) not in seen:
            seen.add((x, y))
            lines.append("edge(%d,%d)." % (x, y))
    return lines


def colour(nodes, edges, rng):
    lines = ["node(%d)." % x for x in range(nodes)]
    lines += random_edges(nodes, edges, rng)
    lines.append("colour(X,red) v colour(X,green) v colour(X,blue) :- node(X).")
    lines.append(":- edge(X,Y), colour(X,C), colour(Y,C).")
    emit(lines)


def hamilton(nodes, degree, rng):
    # A hidden cycle through a random permutation makes the instance
    # satisfiable; the other arcs are random.
    order = list(range(nodes))
    rng.shuffle(order)
    arcs = {(order[i], order[(i + 1) % nodes]) for i in range(nodes)}
    while len(arcs) < nodes * degree:
        x, y = rng.randrange(nodes), rng.randrange(nodes)
        if x != y:
            arcs.add((x, y))
    lines = ["node(%d)." % x for x in range(nodes)]
    lines += ["arc(%d,%d)." % a for a in sorted(arcs)]
    lines += [
        "start(0).",
        "cycle(X,Y) v skip(X,Y) :- arc(X,Y).",
        ":- cycle(X,Y), cycle(X,Z), Y != Z.",
        ":- cycle(X,Y), cycle(Z,Y), X != Z.",
        "reached(X) :- start(X).",
        "reached(Y) :- reached(X), cycle(X,Y).",
        ":- node(X), not reached(X).",
        "entered(Y) :- cycle(X,Y).",
        ":- node(Y), not entered(Y).",
    ]
    emit(lines)


def queens(n):
    emit([
        "#maxint = %d." % (2 * n),
        "num(1..%d)." % n,
        "queen(X,Y) v free(X,Y) :- num(X), num(Y).",
        ":- num(X), not 1 <= #count{Y : queen(X,Y)} <= 1.",
        ":- queen(X,Y), queen(Z,Y), X < Z.",
        ":- queen(X1,Y1), queen(X2,Y2), X1 < X2, X2 = X1 + D, Y2 = Y1 + D.",
        ":- queen(X1,Y1), queen(X2,Y2), X1 < X2, X2 = X1 + D, Y1 = Y2 + D.",
    ])


def qbf(variables, clauses, rng):
    """exists x(1..V) forall y(1..V) of a random DNF whose terms have one
    existential and three universal literals (so that a term covers an
    eighth of the universal assignments and the coverage is in doubt);
    saturation on the universal variables."""
    lines = ["ev(1..%d)." % variables, "uv(1..%d)." % variables,
             "x(V) v nx(V) :- ev(V).", "y(V) v ny(V) :- uv(V).",
             "y(V) :- sat, uv(V).", "ny(V) :- sat, uv(V).", ":- not sat."]
    for _ in range(clauses):
        body = ["%sx(%d)" % (rng.choice(["", "n"]), rng.randint(1, variables))]
        for v in rng.sample(range(1, variables + 1), 3):
            body.append("%sy(%d)" % (rng.choice(["", "n"]), v))
        lines.append("sat :- %s." % ", ".join(body))
    emit(lines)


def strategic(companies, rng):
    """Each product is produced by two companies, each company controlled by
    a random pair of others."""
    lines = []
    for p in range(companies * 2):
        a, b = rng.sample(range(companies), 2)
        lines.append("produced_by(p%d,c%d,c%d)." % (p, a, b))
    for c in range(companies):
        if rng.random() < 0.6:
            a, b = rng.sample([x for x in range(companies) if x != c], 2)
            lines.append("controlled_by(c%d,c%d,c%d)." % (c, a, b))
    lines.append("strategic(X) v strategic(Y) :- produced_by(P,X,Y).")
    lines.append("strategic(W) :- controlled_by(W,X,Y), strategic(X), strategic(Y).")
    emit(lines)


def cover(nodes, edges, rng):
    """Weights 1 to 5 per node; the encoding of
    tests/oracle/encodings/vertex_cover.dl without its extra weak constraint."""
    lines = ["node(%d)." % x for x in range(nodes)]
    lines += ["weight(%d,%d)." % (x, rng.randint(1, 5)) for x in range(nodes)]
    lines += random_edges(nodes, edges, rng)
    lines.append("in(X) v out(X) :- node(X).")
    lines.append(":- edge(X,Y), out(X), out(Y).")
    lines.append(":~ in(X). [1:2]")
    lines.append(":~ in(X), weight(X,W). [W:1]")
    emit(lines)


def count(n):
    """A #count over n open atoms that must reach n - 1: every look-ahead
    decides the elements one by one against the aggregate."""
    emit(["d(1..%d)." % n,
          "q(X) v nq(X) :- d(X).",
          "p :- #count{X : q(X)} >= %d." % (n - 1),
          ":- not p."])


def main():
    kind, args = sys.argv[1], [int(a) for a in sys.argv[2:]]
    if kind == "queens":
        queens(args[0])
        return
    if kind == "count":
        count(args[0])
        return
    rng = random.Random(args[-1])
    {"tc": tc, "reach": reach, "colour": colour, "hamilton": hamilton, "qbf": qbf,
     "strategic": strategic, "cover": cover}[kind](*args[:-1], rng)


if __name__ == "__main__":
    main()
