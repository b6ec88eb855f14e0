"""Brute-force answer sets of tiny programs of the qorlang subset.

A naive grounder instantiates the rules over the atoms that can possibly be
derived (negative literals and aggregates assumed satisfiable), then every
interpretation between the facts and the possible atoms is tried: it is an
answer set when it is a model of the ground program, has no complementary
pair p / -p, and no proper subset of it is a model of the reduct (the rules
whose bodies it satisfies, aggregates evaluated in the subset). Built-ins,
term order and aggregate values follow QOR's definitions: symbolic constants
before integers, arithmetic results inside 0..#maxint, #min/#max without
value on an empty set (the literal is false), #times of the empty set is 1.

This is exponential on purpose: it shares no idea with a solver beyond the
definition of an answer set.
"""
from qorlang import Aggregate, Builtin, Int, Literal, Range, Var

MAXGUARD = 2147483647


class TooLarge(Exception):
    pass


def order_key(value):
    """QOR's term order: symbolic constants by name, then integers by value."""
    if isinstance(value, int):
        return (1, value, "")
    return (0, 0, value)


def atom_text(pred, args):
    if not args:
        return pred
    return "%s(%s)" % (pred, ",".join(str(a) for a in args))


def term_value(term, sub):
    if isinstance(term, Var):
        return sub.get(term.name)
    if isinstance(term, Int):
        return term.value
    return term.name


class GroundAggregate:
    __slots__ = ("func", "neg", "low", "high", "elements")

    def __init__(self, func, neg, low, high, elements):
        self.func = func
        self.neg = neg
        self.low = low        # inclusive integer bounds after normalisation
        self.high = high
        self.elements = elements  # tuple -> list of (pos mask, neg mask)

    def holds(self, model):
        values = [t[0] for t, conds in self.elements.items()
                  if any(p & model == p and not n & model for p, n in conds)]
        value = aggregate_value(self.func, values)
        true = value is not None and self.low <= value <= self.high
        return true != self.neg


def aggregate_value(func, values):
    """values: the first components of the distinct tuples that hold."""
    if func == "#count":
        return len(values)
    if any(not isinstance(v, int) for v in values):
        raise TooLarge("%s over a non-integer value" % func)
    if func == "#sum":
        return sum(values)
    if func == "#times":
        product = 1
        for v in values:
            product *= v
        return product
    if not values:
        return None
    return max(values) if func == "#max" else min(values)


class Grounder:
    def __init__(self, program):
        self.program = program
        self.maxint = program.maxint
        self.ids = {}       # (pred, args) -> atom number
        self.atoms = []     # atom number -> (pred, args)
        self.by_pred = {}   # pred -> set of args tuples possibly true

    def atom_id(self, pred, args):
        key = (pred, args)
        n = self.ids.get(key)
        if n is None:
            n = len(self.atoms)
            if n >= 256:
                raise TooLarge("more than 256 ground atoms")
            self.ids[key] = n
            self.atoms.append(key)
        return n

    # ------------------------------------------------------------ matching

    def match(self, atom, sub):
        """Substitutions extending sub that make atom one of the possible atoms."""
        for args in list(self.by_pred.get(atom.pred, ())):
            new = dict(sub)
            ok = True
            for term, value in zip(atom.args, args):
                if isinstance(term, Var):
                    bound = new.get(term.name)
                    if bound is None:
                        new[term.name] = value
                    elif bound != value:
                        ok = False
                        break
                elif term_value(term, new) != value:
                    ok = False
                    break
            if ok:
                yield new

    def builtin(self, lit, sub):
        """Substitutions extending sub that satisfy the built-in, or None when
        it has too many unbound arguments to be evaluated yet."""
        vals = [term_value(t, sub) for t in lit.args]
        unbound = [i for i, v in enumerate(vals) if v is None]
        op = lit.op
        if op in ("==", "!=", "<", ">", "<=", ">="):
            if unbound:
                if op == "==" and len(unbound) == 1:
                    other = vals[1 - unbound[0]]
                    return [dict(sub, **{lit.args[unbound[0]].name: other})]
                return None
            a, b = order_key(vals[0]), order_key(vals[1])
            return [sub] if {"==": a == b, "!=": a != b, "<": a < b, ">": a > b,
                             "<=": a <= b, ">=": a >= b}[op] else []
        if self.maxint is None:
            raise TooLarge("arithmetic without #maxint")
        if any(v is not None and not isinstance(v, int) for v in vals):
            return []
        top = self.maxint
        if not unbound:
            if op == "#int":
                return [sub]
            if op == "#succ":
                return [sub] if vals[1] == vals[0] + 1 else []
            if op == "+":
                return [sub] if vals[0] + vals[1] == vals[2] else []
            return [sub] if vals[0] * vals[1] == vals[2] else []
        names = [lit.args[i].name for i in unbound]
        if op == "#int":
            return [dict(sub, **{names[0]: v}) for v in range(top + 1)]
        if op == "#succ":
            v = vals[0] + 1 if unbound == [1] else vals[1] - 1
            return [dict(sub, **{names[0]: v})] if 0 <= v <= top else []
        if len(unbound) >= 2:
            out = []
            for v in range(top + 1):
                out.extend(self.builtin(lit, dict(sub, **{names[0]: v})) or [])
            return out
        i = unbound[0]
        if op == "+":
            v = vals[0] + vals[1] if i == 2 else vals[2] - vals[1 - i]
        elif i == 2:
            v = vals[0] * vals[1]
        else:
            other = vals[1 - i]
            if other == 0 or vals[2] % other:
                return []
            v = vals[2] // other
        return [dict(sub, **{names[0]: v})] if 0 <= v <= top else []

    def solutions(self, lits, sub, with_aggregates):
        """Evaluates positive literals first, then built-ins and assignment
        aggregates as soon as they can be evaluated; negative literals and
        other aggregates are left to the caller."""
        positives = [l for l in lits if isinstance(l, Literal) and not l.neg]
        others = [l for l in lits if isinstance(l, Builtin)
                  or isinstance(l, Aggregate) and l.assign and with_aggregates]
        subs = [sub]
        for lit in positives:
            subs = [s2 for s in subs for s2 in self.match(lit.atom, s)]
        pending = list(others)
        while pending:
            progressed = False
            for lit in list(pending):
                if isinstance(lit, Aggregate):
                    subs = [s2 for s in subs for s2 in self.assignment(lit, s)]
                else:
                    results = []
                    for s in subs:
                        r = self.builtin(lit, s)
                        if r is None:
                            break
                        results.extend(r)
                    else:
                        subs = results
                        pending.remove(lit)
                        progressed = True
                    continue
                pending.remove(lit)
                progressed = True
            if not progressed:
                raise TooLarge("built-in over unbound variables")
        return subs

    def assignment(self, agg, sub):
        """X = #f{...} over atoms without undefined truth: the value from the
        possible atoms, which are then certain."""
        elements = self.elements(agg, sub)
        values = [t[0] for t, conds in elements.items()
                  if any(not any(args in self.by_pred.get(pred, ()) for pred, args in neg)
                         for _, neg in conds)]
        value = aggregate_value(agg.func, values)
        if value is None:
            return []
        name = agg.lower[0].name
        if sub.get(name) is not None:
            return [sub] if sub[name] == value else []
        return [dict(sub, **{name: value})]

    def elements(self, agg, sub):
        """tuple of aggregated values -> list of (positive atoms, negative atoms)."""
        out = {}
        for s in self.solutions(agg.conj, sub, False):
            key = tuple(term_value(t, s) for t in agg.terms)
            pos = tuple((l.atom.pred, tuple(term_value(t, s) for t in l.atom.args))
                        for l in agg.conj if isinstance(l, Literal) and not l.neg)
            neg = tuple((l.atom.pred, tuple(term_value(t, s) for t in l.atom.args))
                        for l in agg.conj if isinstance(l, Literal) and l.neg)
            out.setdefault(key, []).append((pos, neg))
        return out

    # ------------------------------------------------------------ grounding

    def possible_atoms(self, rules):
        changed = True
        while changed:
            changed = False
            for rule in rules:
                for s in self.solutions(rule.body, {}, True):
                    for atom in rule.head:
                        args = tuple(term_value(t, s) for t in atom.args)
                        known = self.by_pred.setdefault(atom.pred, set())
                        if args not in known:
                            known.add(args)
                            changed = True

    def ground(self):
        rules = []
        for st in self.program.statements:
            if isinstance(st, Range):
                for i in range(st.low, st.high + 1):
                    self.by_pred.setdefault(st.pred, set()).add((i,))
            else:
                rules.append(st)
        self.possible_atoms(rules)
        for pred in sorted(self.by_pred):
            for args in sorted(self.by_pred[pred], key=lambda a: [order_key(v) for v in a]):
                self.atom_id(pred, args)
        facts = 0
        for st in self.program.statements:
            if isinstance(st, Range):
                for i in range(st.low, st.high + 1):
                    facts |= 1 << self.ids[(st.pred, (i,))]
        ground = []
        for rule in rules:
            for s in self.solutions(rule.body, {}, True):
                g = self.ground_rule(rule, s)
                if g is not None:
                    ground.append(g)
        return facts, ground

    def mask(self, pairs):
        m = 0
        for pred, args in pairs:
            n = self.ids.get((pred, args))
            if n is None:
                return None
            m |= 1 << n
        return m

    def ground_rule(self, rule, s):
        head = 0
        for atom in rule.head:
            head |= 1 << self.ids[(atom.pred, tuple(term_value(t, s) for t in atom.args))]
        pos = neg = 0
        aggs = []
        for lit in rule.body:
            if isinstance(lit, Literal):
                key = (lit.atom.pred, tuple(term_value(t, s) for t in lit.atom.args))
                n = self.ids.get(key)
                if lit.neg:
                    if n is not None:
                        neg |= 1 << n
                else:
                    pos |= 1 << n
            elif isinstance(lit, Aggregate) and not lit.assign:
                aggs.append(self.ground_aggregate(lit, s))
        return head, pos, neg, aggs

    def ground_aggregate(self, agg, s):
        low, low_inc = agg.lower if agg.lower is not None else (Int(0), True)
        high, high_inc = agg.upper if agg.upper is not None else (Int(MAXGUARD), True)
        low = term_value(low, s)
        high = term_value(high, s)
        if not isinstance(low, int) or not isinstance(high, int):
            raise TooLarge("guard is not an integer")
        low += 0 if low_inc else 1
        high -= 0 if high_inc else 1
        elements = {}
        for key, conds in self.elements(agg, s).items():
            masks = []
            for pos, neg in conds:
                pm = self.mask(pos)
                nm = 0
                for pair in neg:
                    n = self.ids.get(pair)
                    if n is not None:
                        nm |= 1 << n
                if pm is not None:
                    masks.append((pm, nm))
            if masks:
                elements[key] = masks
        return GroundAggregate(agg.func, agg.neg, low, high, elements)


def answer_sets(program, atom_limit=12):
    """The answer sets as a set of frozensets of atom texts; TooLarge when the
    program is outside what enumeration can do."""
    g = Grounder(program)
    facts, rules = g.ground()
    for head, pos, neg, aggs in rules:
        if not pos and not neg and not aggs and head & (head - 1) == 0:
            facts |= head
    n = len(g.atoms)
    unknown = ((1 << n) - 1) & ~facts
    if bin(unknown).count("1") > atom_limit:
        raise TooLarge("more than %d atoms to guess" % atom_limit)
    conflicts = []
    for i, (pred, args) in enumerate(g.atoms):
        if pred.startswith("-"):
            j = g.ids.get((pred[1:], args))
            if j is not None:
                conflicts.append((1 << i) | (1 << j))

    def body_true(rule, model):
        _, pos, neg, aggs = rule
        return pos & model == pos and not neg & model and all(a.holds(model) for a in aggs)

    def is_model(model, rules_):
        for rule in rules_:
            if not rule[0] & model and body_true(rule, model):
                return False
        return True

    result = set()
    sub = unknown
    while True:
        model = facts | sub
        if all(c & model != c for c in conflicts) and is_model(model, rules):
            reduct = [r for r in rules if body_true(r, model)]
            minimal = True
            # Every proper subset that keeps the facts (bodiless rules put
            # them into every model of the reduct anyway).
            candidate = sub
            while candidate:
                candidate = (candidate - 1) & sub
                if is_model(facts | candidate, reduct):
                    minimal = False
                    break
            if minimal:
                result.add(frozenset(atom_text(*g.atoms[i]) for i in range(n)
                                     if model >> i & 1))
        if sub == 0:
            break
        sub = (sub - 1) & unknown
    return result
