"""Seeded random generator of small programs in QOR's input language.

Each program is built as a syntax tree (qorlang) so that it is valid input by
construction: rules are safe, aggregated variables are fresh, aggregate sets
range over predicates of lower levels than the rule's head (so no recursion
goes through an aggregate), and every integer stays inside 0..#maxint.

Predicates carry a level: EDB predicates are level 0, an IDB predicate of
level k is defined by rules whose bodies use predicates of levels up to k, so
predicates of one level may depend on each other positively (head cycles in
disjunctive rules), negatively (negation in cycles) or both. Disjunctive heads
join atoms of the same level. The shape of every program (domain, features,
sizes) is drawn from the same random stream, so one seed gives one program.
Weak constraints, when asked for, come from a second stream of the same seed
and are appended, so they leave the rest of the program as it was.

  generate.py SEED [COUNT]   prints COUNT programs starting at SEED
"""
import random
import sys

from qorlang import (Aggregate, Atom, Builtin, Const, Int, Literal, Program, Range, Rule, Var,
                     WeakConstraint, to_qor)

SYMBOLS = ["a", "b", "c", "d"]
IDB_NAMES = ["p", "q", "r", "s", "t", "u", "w"]
VAR_POOL = ["X", "Y", "Z"]


class Pred:
    def __init__(self, name, arity, level, edb=False):
        self.name = name
        self.arity = arity
        self.level = level
        self.edb = edb


class Features:
    """What one program may use, drawn per program."""

    def __init__(self, rng, tiny, times, large):
        self.times = times
        self.ints = rng.random() < 0.7
        self.domain_size = rng.randint(1, 2 if tiny else 3) + (2 if large else 0)
        self.strong = rng.random() < 0.3
        self.disjunction = rng.random() < 0.55
        self.aggregates = rng.random() < (0.45 if self.ints else 0.3)
        self.comparisons = rng.random() < 0.35
        self.arithmetic = self.ints and not tiny and rng.random() < 0.2
        self.constraints = rng.random() < 0.5
        self.saturation = not tiny and rng.random() < 0.08
        self.levels = rng.randint(1, 3)
        self.idb_count = rng.randint(2, 3 if tiny else 5) + (2 if large else 0)
        self.max_arity = 1 if tiny else 2
        self.tiny = tiny


class Generator:
    def __init__(self, seed, tiny=False, times=False, large=False):
        self.seed = seed
        self.rng = random.Random(seed)
        self.f = Features(self.rng, tiny, times, large)
        f = self.f
        if f.ints:
            self.domain = [Int(i) for i in range(f.domain_size)]
        else:
            self.domain = [Const(s) for s in SYMBOLS[:f.domain_size]]
        self.maxint = None
        if f.ints and (f.arithmetic or f.aggregates or self.rng.random() < 0.2):
            self.maxint = f.domain_size + self.rng.randint(0, 2)
        self.preds = [Pred("dom", 1, 0, edb=True)]
        if not tiny or self.rng.random() < 0.5:
            self.preds.append(Pred("e", 2 if not tiny else 1, 0, edb=True))
        for i in range(f.idb_count):
            arity = self.rng.randint(0, f.max_arity)
            level = 1 + (i * f.levels) // f.idb_count
            self.preds.append(Pred(IDB_NAMES[i], arity, level))
        self.statements = []

    # -------------------------------------------------------------- helpers

    def constant(self):
        return self.rng.choice(self.domain)

    def pred_name(self, pred, allow_strong=True):
        if allow_strong and self.f.strong and not pred.edb and self.rng.random() < 0.3:
            return "-" + pred.name
        return pred.name

    def preds_up_to(self, level, idb_only=False):
        return [p for p in self.preds if p.level <= level and not (idb_only and p.edb)]

    def positive_args(self, pred, fresh):
        """Arguments for a positive body atom: variables mostly, sometimes a
        constant; fresh names come from the pool."""
        args = []
        for _ in range(pred.arity):
            if self.rng.random() < 0.2:
                args.append(self.constant())
            else:
                args.append(Var(self.rng.choice(fresh)))
        return args

    def bound_args(self, pred, bound):
        """Arguments over bound variables and constants only (head atoms,
        negative literals)."""
        args = []
        for _ in range(pred.arity):
            if bound and self.rng.random() < 0.8:
                args.append(Var(self.rng.choice(sorted(bound))))
            else:
                args.append(self.constant())
        return args

    # --------------------------------------------------------------- facts

    def facts(self):
        dom = self.preds[0]
        values = [v for v in self.domain if self.rng.random() < 0.85] or [self.domain[0]]
        if self.f.ints and len(values) == len(self.domain) and self.rng.random() < 0.5:
            self.statements.append(Range(dom.name, values[0].value, values[-1].value))
        else:
            for v in values:
                self.statements.append(Rule([Atom(dom.name, [v])], []))
        for pred in self.preds[1:]:
            if not pred.edb:
                continue
            for _ in range(self.rng.randint(0, len(self.domain) + 1)):
                args = [self.constant() for _ in range(pred.arity)]
                self.statements.append(Rule([Atom(pred.name, args)], []))
        # An occasional fact of an IDB predicate: it becomes a bodiless rule.
        if self.rng.random() < 0.2:
            pred = self.rng.choice([p for p in self.preds if not p.edb])
            self.statements.append(
                Rule([Atom(self.pred_name(pred), [self.constant() for _ in range(pred.arity)])], []))

    # ---------------------------------------------------------------- bodies

    def body(self, level, head_level_for_aggregates, min_positive=0, head=None):
        """Returns (literals, bound variables). Positive ordinary literals come
        first, then arithmetic and comparisons over variables they bound (so
        the written order suits the grounding without body reordering), then
        aggregates and negative literals."""
        rng = self.rng
        lits = []
        bound = set()
        npos = rng.randint(min_positive, 3 if not self.f.tiny else 2)
        for i in range(npos):
            # The first positive literal is mostly over EDB predicates, so
            # that bodies hold often enough for the rules to matter.
            if i == 0 and rng.random() < 0.6:
                pred = rng.choice([p for p in self.preds if p.edb])
            else:
                pred = rng.choice(self.preds_up_to(level))
            atom = Atom(self.pred_name(pred), self.positive_args(pred, VAR_POOL))
            lits.append(Literal(atom))
            bound.update(atom.variables())
        if self.f.arithmetic and bound and rng.random() < 0.4:
            self.arithmetic(lits, bound)
        if self.f.comparisons and bound and rng.random() < 0.5:
            x = Var(rng.choice(sorted(bound)))
            other = Var(rng.choice(sorted(bound))) if rng.random() < 0.6 else self.constant()
            lits.append(Builtin(rng.choice(["==", "!=", "<", ">", "<=", ">="]), (x, other)))
        if self.f.aggregates and rng.random() < 0.5:
            lower = [p for p in self.preds if p.level < head_level_for_aggregates]
            if lower:
                for i in range(1 if rng.random() < 0.85 else 2):
                    lits.append(self.aggregate(lower, bound, i))
        for _ in range(rng.randint(0, 2)):
            # Negation mostly over predicates of the same level: even and odd
            # cycles through negation, which make several answer sets or none.
            same = [p for p in self.preds if p.level == level and not p.edb
                    and (p is not head or rng.random() < 0.15)]
            if same and rng.random() < 0.7:
                pred = rng.choice(same)
            elif rng.random() < 0.7:
                pred = rng.choice(self.preds_up_to(level, idb_only=True))
            else:
                pred = rng.choice(self.preds_up_to(level))
            lits.append(Literal(Atom(self.pred_name(pred), self.bound_args(pred, bound)), True))
        for lit in lits:
            if isinstance(lit, Aggregate) and lit.assign:
                bound.add(lit.lower[0].name)
        return lits, bound

    def arithmetic(self, lits, bound):
        rng = self.rng
        names = sorted(bound)
        fresh = "V%d" % len(lits)
        kind = rng.randrange(5)
        a = Var(rng.choice(names))
        b = Var(rng.choice(names)) if rng.random() < 0.7 else self.constant()
        if kind == 0:
            lits.append(Builtin("#succ", (a, Var(fresh))))
        elif kind == 1:
            lits.append(Builtin("+", (a, b, Var(fresh))))
        elif kind == 2:
            # The product is always a fresh variable: with a bound product and
            # one unbound factor QOR divides, which is a different relation
            # from the peer's when the other factor is 0.
            lits.append(Builtin("*", (a, b, Var(fresh))))
        elif kind == 3:
            lits.append(Builtin("+", (Var(fresh), a, b)))
        else:
            lits.append(Builtin("#int", (Var(fresh),)))
        bound.add(fresh)

    def aggregate(self, preds, outer_bound, index):
        """An aggregate literal over predicates in preds; its aggregated
        variables A<index>, B<index> and local variables L<index> are fresh."""
        rng = self.rng
        ints = self.f.ints
        funcs = ["#count"]
        if ints:
            funcs += ["#sum", "#min", "#max", "#sum"] + (["#times"] if self.f.times else [])
        func = rng.choice(funcs)
        pred = rng.choice([p for p in preds if p.arity >= 1] or [self.preds[0]])
        agg_vars = ["A%d" % index]
        if pred.arity >= 2 and rng.random() < 0.3:
            agg_vars.append("B%d" % index)
        local = "L%d" % index
        args = []
        placed = set()
        for i in range(pred.arity):
            if i < len(agg_vars):
                args.append(Var(agg_vars[i]))
                placed.add(agg_vars[i])
            else:
                r = rng.random()
                if r < 0.35 and outer_bound:
                    args.append(Var(rng.choice(sorted(outer_bound))))
                elif r < 0.7:
                    args.append(Var(local))
                else:
                    args.append(self.constant())
        if len(args) == 2 and rng.random() < 0.5:
            args.reverse()
        conj = [Literal(Atom(self.pred_name(pred), args))]
        conj_bound = {a.name for a in args if isinstance(a, Var)}
        if rng.random() < 0.3:
            other = rng.choice(preds)
            other_args = [Var(rng.choice(sorted(conj_bound))) if rng.random() < 0.8
                          else self.constant() for _ in range(other.arity)]
            conj.append(Literal(Atom(self.pred_name(other), other_args), rng.random() < 0.5))
        if rng.random() < 0.2:
            conj.append(Builtin(rng.choice(["<", "!=", ">="]),
                                (Var(agg_vars[0]), self.constant())))
        only_edb = all(isinstance(c, Builtin) or self.is_edb(c.atom.pred) for c in conj)
        # A sum over several elements can exceed small guards quickly; guards
        # are drawn around the values the aggregate can take.
        top = len(self.domain) * (1 if func == "#count" else max(1, len(self.domain) - 1))
        top = max(top, 1) + 1
        form = rng.randrange(9)
        lower = upper = None
        assign = False
        if form == 0 and ints and only_edb and func != "#times":
            # X = #f{...} binds a fresh variable; only over predicates without
            # undefined atoms. The value is not fed into arithmetic.
            var = Var("S%d" % index)
            lower = upper = (var, True)
            assign = True
        elif form == 1:
            lower = (Int(rng.randint(0, top)), True)
        elif form == 2:
            lower = (Int(rng.randint(0, top)), False)
        elif form == 3:
            upper = (Int(rng.randint(0, top)), True)
        elif form == 4:
            upper = (Int(rng.randint(1, top)), False)
        elif form == 5:
            k = rng.randint(0, top)
            lower = upper = (Int(k), True)
        elif form == 6 and ints and outer_bound:
            lower = (Var(rng.choice(sorted(outer_bound))), rng.random() < 0.5)
        else:
            lo = rng.randint(0, top)
            lower = (Int(lo), True)
            high = rng.randint(lo, top + 1)
            upper = (Int(high), high == 0 or rng.random() < 0.7)
        neg = not assign and rng.random() < 0.25
        if self.maxint is not None:
            for g in (lower, upper):
                if g is not None and isinstance(g[0], Int) and g[0].value > self.maxint:
                    self.maxint = g[0].value
        return Aggregate(func, [Var(v) for v in agg_vars], conj, lower, upper, neg, assign)

    def is_edb(self, name):
        return any(p.name == name and p.edb for p in self.preds)

    # ----------------------------------------------------------------- rules

    def rule(self, pred):
        rng = self.rng
        lits, bound = self.body(pred.level, pred.level,
                                min_positive=1 if pred.arity and rng.random() < 0.9 else 0,
                                head=pred)
        head = [Atom(self.pred_name(pred), self.bound_args(pred, bound))]
        if self.f.disjunction and rng.random() < 0.5:
            same = [p for p in self.preds if p.level == pred.level and not p.edb]
            for _ in range(rng.randint(1, 2)):
                other = rng.choice(same)
                head.append(Atom(self.pred_name(other), self.bound_args(other, bound)))
        self.statements.append(Rule(head, lits))

    def constraint(self):
        top = max(p.level for p in self.preds)
        lits, _ = self.body(top, top + 1, min_positive=0)
        if not lits:
            return
        if all(isinstance(l, Builtin) for l in lits):
            return
        self.statements.append(Rule([], lits))

    def saturation(self):
        """A 2QBF-like gadget by saturation: a guess in a disjunction, a
        saturating atom that makes every guessed atom true, and a constraint
        that the saturating atom be derived. Not head-cycle-free."""
        rng = self.rng
        x, y, sat = "gx", "gy", "sat"
        dom = self.preds[0].name
        self.statements.append(Rule([Atom(x, [Var("X")]), Atom(y, [Var("X")])],
                                    [Literal(Atom(dom, [Var("X")]))]))
        self.statements.append(Rule([Atom(x, [Var("X")])],
                                    [Literal(Atom(dom, [Var("X")])), Literal(Atom(sat))]))
        self.statements.append(Rule([Atom(y, [Var("X")])],
                                    [Literal(Atom(dom, [Var("X")])), Literal(Atom(sat))]))
        cond = [Literal(Atom(x if rng.random() < 0.5 else y, [self.constant()]))]
        if rng.random() < 0.6:
            cond.append(Literal(Atom(x if rng.random() < 0.5 else y, [self.constant()])))
        self.statements.append(Rule([Atom(sat)], cond))
        if rng.random() < 0.7:
            self.statements.append(Rule([], [Literal(Atom(sat), True)]))

    def guess(self):
        """A classic guess over the domain between two predicates of the
        lowest IDB level: a disjunction or an even cycle through negation."""
        rng = self.rng
        low = [p for p in self.preds if p.level == 1 and p.arity >= 1]
        if len(low) < 2:
            return
        a, b = rng.sample(low, 2)
        x = Var("X")
        dom = Literal(Atom(self.preds[0].name, [x]))
        atom_a = Atom(self.pred_name(a), self.bound_args(a, {"X"}))
        atom_b = Atom(self.pred_name(b), self.bound_args(b, {"X"}))
        if "X" not in atom_a.variables() + atom_b.variables():
            return
        if self.f.disjunction and rng.random() < 0.5:
            self.statements.append(Rule([atom_a, atom_b], [dom]))
        else:
            self.statements.append(Rule([atom_a], [dom, Literal(atom_b, True)]))
            self.statements.append(Rule([atom_b], [dom, Literal(atom_a, True)]))

    def weak_constraints(self):
        """Some programs get one to three weak constraints over bodies like
        those of constraints, with integer or decimal weights (or a bound
        integer variable) on one or two levels. Drawn from a stream of their
        own, so the rest of the program does not change."""
        main = self.rng
        self.rng = rng = random.Random(self.seed * 7919 + 17)
        if rng.random() < 0.35:
            top = max(p.level for p in self.preds)
            levels = rng.randint(1, 2)
            for _ in range(rng.randint(1, 3)):
                lits, bound = self.body(top, top + 1, min_positive=1)
                if all(isinstance(l, Builtin) for l in lits):
                    continue
                # A variable weight is drawn only from variables that no
                # equality replaces by a constant (the reader then leaves the
                # weight unbound).
                equal = {a.name for l in lits if isinstance(l, Builtin) and l.op == "=="
                         for a in l.args if isinstance(a, Var)}
                ints = [v for v in sorted(bound)
                        if self.f.ints and not v.startswith("S") and v not in equal]
                r = rng.random()
                if r < 0.15 and ints:
                    weight = Var(rng.choice(ints))
                elif r < 0.3:
                    weight = rng.choice([250, 500, 1500, 2050])
                else:
                    weight = 1000 * rng.randint(1, 4)
                self.statements.append(WeakConstraint(lits, weight, rng.randint(1, levels)))
        self.rng = main

    def program(self, weak=False):
        rng = self.rng
        self.facts()
        if rng.random() < 0.7:
            self.guess()
        for pred in self.preds:
            if pred.edb:
                continue
            for _ in range(rng.randint(1, 2)):
                self.rule(pred)
        for _ in range(rng.randint(0, 2)):
            self.rule(rng.choice([p for p in self.preds if not p.edb]))
        if self.f.constraints:
            for _ in range(rng.randint(1, 2)):
                self.constraint()
        if self.f.saturation:
            self.saturation()
        if weak:
            self.weak_constraints()
        if self.f.arithmetic and self.f.aggregates:
            # Sums bound by assignments may reach arithmetic through head
            # atoms; QOR tests bound arguments without a range check, the
            # translation for the peer does not, so keep every value in range.
            self.maxint = max(self.maxint, 20)
        program = Program()
        program.maxint = self.maxint
        program.statements = self.statements
        return program


def generate(seed, tiny=False, times=False, large=False, weak=False):
    """The program of one seed; tiny programs are small enough for the
    brute-force enumerator, times allows #times (which the peer lacks), large
    ones have a domain and a set of predicates two larger (longer searches),
    weak adds weak constraints to some programs."""
    return Generator(seed, tiny, times, large).program(weak)


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    for i in range(count):
        sys.stdout.write("%% seed %d\n" % (seed + i))
        sys.stdout.write(to_qor(generate(seed + i, weak=True)))
        sys.stdout.write("\n")


if __name__ == "__main__":
    main()
