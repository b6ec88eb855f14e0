"""Parser and printers for the subset of QOR's input language that the oracle
tests use, and the translation of that subset into the peer solver's syntax.

The subset: facts, range facts, disjunctive rules ("v", "|", ";"), integrity
constraints, default negation ("not", "non"), strong negation ("-", "~"),
comparison and arithmetic built-ins, aggregates (#count, #sum, #times, #min,
#max) with their guards, "#const", "#maxint" and weak constraints written
":~ body. [W:L]" (W an integer, a decimal with up to three digits after the
point, or a variable; L an integer). Queries, strict rules, objects and
import/export statements are refused with Unsupported.

Named constants and "#maxint" used as a term are replaced while parsing, as
QOR's reader does, so the syntax tree holds only variables, symbolic
constants and integers.
"""
import re

MAXGUARD = 2147483647

AGGREGATES = ("#count", "#sum", "#times", "#min", "#max")
COMPARISONS = ("==", "!=", "<", ">", "<=", ">=")
GUARD_OPS = ("<", ">", "<=", ">=", "=")


class Unsupported(Exception):
    """The program uses a construct outside the subset."""


class ParseError(Exception):
    pass


# ---------------------------------------------------------------- syntax tree

class Var:
    __slots__ = ("name",)

    def __init__(self, name):
        self.name = name

    def __eq__(self, other):
        return isinstance(other, Var) and other.name == self.name

    def __hash__(self):
        return hash(("V", self.name))

    def __str__(self):
        return "_" if self.name.startswith("_") else self.name


class Const:
    """A symbolic constant (lower-case identifier or quoted string)."""
    __slots__ = ("name",)

    def __init__(self, name):
        self.name = name

    def __eq__(self, other):
        return isinstance(other, Const) and other.name == self.name

    def __hash__(self):
        return hash(("C", self.name))

    def __str__(self):
        return self.name


class Int:
    __slots__ = ("value",)

    def __init__(self, value):
        self.value = value

    def __eq__(self, other):
        return isinstance(other, Int) and other.value == self.value

    def __hash__(self):
        return hash(("I", self.value))

    def __str__(self):
        return str(self.value)


class Atom:
    """pred carries the leading "-" of a strongly negated atom."""
    __slots__ = ("pred", "args")

    def __init__(self, pred, args=()):
        self.pred = pred
        self.args = tuple(args)

    def text(self):
        if not self.args:
            return self.pred
        return "%s(%s)" % (self.pred, ",".join(str(a) for a in self.args))

    def variables(self):
        return [a.name for a in self.args if isinstance(a, Var)]


class Literal:
    __slots__ = ("atom", "neg")

    def __init__(self, atom, neg=False):
        self.atom = atom
        self.neg = neg

    def variables(self):
        return self.atom.variables()


class Builtin:
    """op is a comparison, "#int", "#succ", "+" or "*"; "+"/"*" read
    (A, B, C) as A op B = C, as the built-in predicates do."""
    __slots__ = ("op", "args")

    def __init__(self, op, args):
        self.op = op
        self.args = tuple(args)

    def variables(self):
        return [a.name for a in self.args if isinstance(a, Var)]


class Aggregate:
    """lower/upper: (term, inclusive) or None for a missing guard; assign is set
    for the form X = #f{...}."""
    __slots__ = ("func", "terms", "conj", "lower", "upper", "neg", "assign")

    def __init__(self, func, terms, conj, lower, upper, neg=False, assign=False):
        self.func = func
        self.terms = list(terms)
        self.conj = list(conj)
        self.lower = lower
        self.upper = upper
        self.neg = neg
        self.assign = assign

    def guard_variables(self):
        out = []
        for guard in (self.lower, self.upper):
            if guard is not None and isinstance(guard[0], Var):
                out.append(guard[0].name)
        return out

    def variables(self):
        out = self.guard_variables()
        for lit in self.conj:
            out.extend(lit.variables())
        return out


class Rule:
    """A fact, a rule or (empty head) an integrity constraint."""
    __slots__ = ("head", "body")

    def __init__(self, head, body):
        self.head = list(head)
        self.body = list(body)


class WeakConstraint:
    """weight: thousandths (int) or a Var; level: an int."""
    __slots__ = ("body", "weight", "level")

    def __init__(self, body, weight, level):
        self.body = list(body)
        self.weight = weight
        self.level = level


class Range:
    __slots__ = ("pred", "low", "high")

    def __init__(self, pred, low, high):
        self.pred = pred
        self.low = low
        self.high = high


class Program:
    def __init__(self):
        self.statements = []  # Rule, Range and WeakConstraint, in input order
        self.maxint = None

    def rules(self):
        return [s for s in self.statements if isinstance(s, Rule)]

    def weak_constraints(self):
        return [s for s in self.statements if isinstance(s, WeakConstraint)]


# ------------------------------------------------------------------- scanner

TOKEN_RE = re.compile(r"""
    (?P<ws>[ \t\r\n]+|%[^\n]*)
  | (?P<string>"[^"]*")
  | (?P<kw>\#(?:count|sum|times|min|max|any|avg|const|maxint|int|succ)\b)
  | (?P<number>[0-9]+)
  | (?P<name>[A-Za-z][A-Za-z0-9_]*)
  | (?P<op>:-|<-|:~|==|!=|<>|<=|>=|[-~!+*=|,.:;()\[\]{}<>?_])
""", re.VERBOSE)


def tokenize(text):
    tokens = []
    pos = 0
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        if not m:
            raise ParseError("unexpected character %r" % text[pos])
        pos = m.end()
        kind = m.lastgroup
        value = m.group()
        if kind == "ws":
            continue
        if kind == "op":
            value = {"<-": ":-", "<>": "!="}.get(value, value)
        if kind == "name" and value in ("not", "non"):
            kind, value = "op", "not"
        if kind == "string":
            kind = "name"
        tokens.append((kind, value))
    tokens.append(("end", ""))
    return tokens


# -------------------------------------------------------------------- parser

class Parser:
    def __init__(self, text, maxint=None):
        self.tokens = tokenize(text)
        self.pos = 0
        self.consts = {}
        self.program = Program()
        self.program.maxint = maxint
        self.anon = 0

    def peek(self, offset=0):
        return self.tokens[min(self.pos + offset, len(self.tokens) - 1)]

    def next(self):
        tok = self.tokens[self.pos]
        self.pos += 1
        return tok

    def at(self, value, offset=0):
        kind, text = self.peek(offset)
        return kind != "name" and text == value

    def expect(self, value):
        kind, text = self.next()
        if text != value or kind == "name" and value != text:
            raise ParseError("expected %r, got %r" % (value, text))

    def parse(self):
        while self.peek()[0] != "end":
            self.statement()
        return self.program

    def statement(self):
        if self.at("#const"):
            self.next()
            name = self.next()[1]
            self.expect("=")
            kind, value = self.next()
            self.consts[name] = Int(int(value)) if kind == "number" else Const(value)
            self.expect(".")
            return
        if self.at("#maxint") and self.at("=", 1) and self.peek(2)[0] == "number" \
                and self.at(".", 3):
            self.next()
            self.next()
            value = int(self.next()[1])
            self.next()
            if self.program.maxint is None:
                self.program.maxint = value
            return
        if self.at(":~"):
            self.next()
            self.program.statements.append(self.weak_constraint())
            return
        if self.at(":-"):
            self.next()
            body = self.body()
            self.expect(".")
            self.program.statements.append(Rule([], body))
            return
        if self.is_range():
            self.program.statements.append(self.range_fact())
            return
        head = self.head()
        if self.at(":-"):
            self.next()
            body = [] if self.at(".") else self.body()
            self.end_of_rule()
            self.program.statements.append(Rule(head, body))
            return
        if not (self.at(".") or self.at("!")):
            raise Unsupported("query")
        self.end_of_rule()
        self.program.statements.append(Rule(head, []))

    def weak_constraint(self):
        body = self.body()
        self.expect(".")
        self.expect("[")
        kind, text = self.next()
        if kind == "number":
            weight = int(text) * 1000
            if self.at(".") and self.peek(1)[0] == "number":
                self.next()
                digits = self.next()[1]
                if len(digits) > 3:
                    raise ParseError("more than three decimals in a weight")
                weight += int(digits.ljust(3, "0"))
        elif kind == "name" and text[0].isupper():
            weight = Var(text)
        else:
            raise ParseError("expected a weight, got %r" % text)
        self.expect(":")
        kind, text = self.next()
        if kind != "number":
            raise Unsupported("weak-constraint level other than an integer")
        level = int(text)
        self.expect("]")
        return WeakConstraint(body, weight, level)

    def end_of_rule(self):
        if self.at("!"):
            raise Unsupported("strict rule")
        if self.at("?"):
            raise Unsupported("query")
        self.expect(".")

    def is_range(self):
        offset = 1 if self.at("-") or self.at("~") else 0
        return (self.peek(offset)[0] == "name" and self.at("(", offset + 1)
                and self.at(".", offset + 3) and self.at(".", offset + 4))

    def range_fact(self):
        pred = ""
        if self.at("-") or self.at("~"):
            self.next()
            pred = "-"
        pred += self.next()[1]
        self.expect("(")
        low = self.term()
        self.expect(".")
        self.expect(".")
        high = self.term()
        self.expect(")")
        self.expect(".")
        if not isinstance(low, Int) or not isinstance(high, Int):
            raise ParseError("integer range boundaries must be numeric constants")
        return Range(pred, low.value, high.value)

    def head(self):
        atoms = [self.atom()]
        while self.at("|") or self.at(";") or self.peek() == ("name", "v"):
            self.next()
            atoms.append(self.atom())
        return atoms

    def atom(self):
        pred = ""
        if self.at("-") or self.at("~"):
            self.next()
            pred = "-"
        kind, name = self.next()
        if kind != "name":
            raise ParseError("expected a predicate name, got %r" % name)
        pred += name
        args = []
        if self.at("("):
            self.next()
            args.append(self.term())
            while self.at(","):
                self.next()
                args.append(self.term())
            self.expect(")")
        return Atom(pred, args)

    def term(self):
        kind, text = self.next()
        if kind == "number":
            return Int(int(text))
        if kind == "kw" and text == "#maxint":
            if self.program.maxint is None:
                raise ParseError("#maxint used but no upper integer bound given")
            return Int(self.program.maxint)
        if kind == "op" and text == "_":
            # Every "_" is a variable of its own.
            self.anon += 1
            return Var("_%d" % self.anon)
        if kind == "name":
            if text in self.consts:
                return self.consts[text]
            if text[0].isupper():
                return Var(text)
            return Const(text)
        if kind == "op" and text in ("-", "~"):
            raise ParseError("Cannot use true negation for terms")
        raise ParseError("expected a term, got %r" % text)

    def body(self, inside_aggregate=False):
        lits = [self.literal(inside_aggregate)]
        while self.at(","):
            self.next()
            lits.append(self.literal(inside_aggregate))
        return lits

    def literal(self, inside_aggregate):
        if self.at("not"):
            self.next()
            if self.starts_aggregate_literal():
                agg = self.aggregate_literal()
                agg.neg = True
                return agg
            return Literal(self.atom(), True)
        if self.starts_aggregate_literal():
            if inside_aggregate:
                raise ParseError("nested aggregate")
            return self.aggregate_literal()
        kind, text = self.peek()
        if kind == "op" and text in COMPARISONS + ("=",) and self.at("(", 1):
            self.next()
            self.expect("(")
            a = self.term()
            self.expect(",")
            b = self.term()
            self.expect(")")
            return Builtin("==" if text == "=" else text, (a, b))
        if kind == "op" and text in ("+", "*"):
            self.next()
            self.expect("(")
            args = [self.term()]
            for _ in range(2):
                self.expect(",")
                args.append(self.term())
            self.expect(")")
            return Builtin(text, args)
        if kind == "kw" and text in ("#int", "#succ"):
            self.next()
            self.expect("(")
            args = [self.term()]
            if text == "#succ":
                self.expect(",")
                args.append(self.term())
            self.expect(")")
            return Builtin(text, args)
        if kind == "kw" and text == "#maxint" and self.at("=", 1):
            self.next()
            self.next()
            if self.program.maxint is None:
                raise ParseError("#maxint used but no upper integer bound given")
            a = self.term()
            op = self.next()[1]
            b = self.term()
            return Builtin(op, (a, b, Int(self.program.maxint)))
        if kind in ("name", "op") and (text in ("-", "~") or
                                        kind == "name" and self.at("(", 1)):
            return Literal(self.atom())
        left = self.term()
        kind, text = self.peek()
        if text in COMPARISONS and kind == "op":
            self.next()
            return Builtin(text, (left, self.term()))
        if text == "=" and kind == "op":
            self.next()
            right = self.term()
            if self.at("+") or self.at("*"):
                op = self.next()[1]
                other = self.term()
                return Builtin(op, (right, other, left))
            return Builtin("==", (left, right))
        if isinstance(left, Const):
            return Literal(Atom(left.name))
        raise ParseError("expected a literal")

    def starts_aggregate_literal(self):
        if self.peek()[1] in AGGREGATES:
            return True
        if self.peek()[1] in ("#any", "#avg") or self.peek(2)[1] in ("#any", "#avg"):
            raise Unsupported("aggregate " + self.peek(2)[1])
        return self.peek(2)[1] in AGGREGATES and self.peek(1)[1] in GUARD_OPS

    def aggregate_literal(self):
        lower = upper = None
        assign = False
        if self.peek()[1] not in AGGREGATES:
            guard = self.term()
            op = self.next()[1]
            if op == "=":
                lower = upper = (guard, True)
                assign = isinstance(guard, Var)
            elif op in ("<", "<="):
                lower = (guard, op == "<=")
            else:
                upper = (guard, op == ">=")
        func, terms, conj = self.aggregate()
        if self.peek()[1] in GUARD_OPS and self.peek()[0] == "op":
            op = self.next()[1]
            guard = self.term()
            if op == "=":
                lower = upper = (guard, True)
                assign = isinstance(guard, Var)
            elif op in ("<", "<="):
                upper = (guard, op == "<=")
            else:
                lower = (guard, op == ">=")
        return Aggregate(func, terms, conj, lower, upper, assign=assign)

    def aggregate(self):
        func = self.next()[1]
        self.expect("{")
        terms = [self.term()]
        while self.at(","):
            self.next()
            terms.append(self.term())
        self.expect(":")
        conj = self.body(inside_aggregate=True)
        self.expect("}")
        return func, terms, conj


def parse(text, maxint=None):
    """Parses a program of the subset; maxint stands for the -N= option."""
    return Parser(text, maxint).parse()


# ----------------------------------------------------------- QOR text output

def literal_text(lit):
    if isinstance(lit, Literal):
        return ("not " if lit.neg else "") + lit.atom.text()
    if isinstance(lit, Builtin):
        a = [str(t) for t in lit.args]
        if lit.op in COMPARISONS:
            return "%s %s %s" % (a[0], lit.op, a[1])
        if lit.op in ("+", "*"):
            return "%s = %s %s %s" % (a[2], a[0], lit.op, a[1])
        return "%s(%s)" % (lit.op, ",".join(a))
    text = "%s{%s : %s}" % (lit.func, ",".join(str(t) for t in lit.terms),
                            ", ".join(literal_text(c) for c in lit.conj))
    if lit.assign:
        text = "%s = %s" % (lit.lower[0], text)
    else:
        if lit.lower is not None:
            text = "%s %s %s" % (lit.lower[0], "<=" if lit.lower[1] else "<", text)
        if lit.upper is not None:
            text = "%s %s %s" % (text, "<=" if lit.upper[1] else "<", lit.upper[0])
    return ("not " if lit.neg else "") + text


def weight_text(weight):
    """A weight in thousandths as QOR reads it: 2, 1.5, 0.25."""
    if isinstance(weight, Var):
        return str(weight)
    if weight % 1000 == 0:
        return str(weight // 1000)
    return ("%d.%03d" % (weight // 1000, weight % 1000)).rstrip("0")


def rule_text(rule):
    if isinstance(rule, WeakConstraint):
        return ":~ %s. [%s:%d]" % (", ".join(literal_text(l) for l in rule.body),
                                   weight_text(rule.weight), rule.level)
    if isinstance(rule, Range):
        return "%s(%d..%d)." % (rule.pred, rule.low, rule.high)
    head = " v ".join(a.text() for a in rule.head)
    body = ", ".join(literal_text(l) for l in rule.body)
    if not rule.head:
        return ":- %s." % body
    if not rule.body:
        return head + "."
    return "%s :- %s." % (head, body)


def to_qor(program):
    lines = []
    if program.maxint is not None:
        lines.append("#maxint = %d." % program.maxint)
    lines.extend(rule_text(s) for s in program.statements)
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------- peer translation

def _peer_builtin(lit, maxint, out):
    a = [str(t) for t in lit.args]
    if lit.op in COMPARISONS:
        out.append("%s %s %s" % (a[0], lit.op, a[1]))
        return
    if maxint is None:
        raise ParseError("arithmetics is only supported if #maxint has been set")
    # Every argument of an arithmetic built-in ranges over 0..#maxint; the
    # ranges give the peer a domain for the unbound ones.
    for t in a:
        out.append("%s = 0..%d" % (t, maxint))
    if lit.op == "#succ":
        out.append("%s = %s+1" % (a[1], a[0]))
    elif lit.op in ("+", "*"):
        out.append("%s = %s%s%s" % (a[2], a[0], lit.op, a[1]))


def _peer_literals(lits, maxint):
    out = []
    for lit in lits:
        if isinstance(lit, Literal):
            out.append(("not " if lit.neg else "") + lit.atom.text())
        elif isinstance(lit, Builtin):
            _peer_builtin(lit, maxint, out)
        else:
            out.extend(_peer_aggregate(lit, maxint))
    return out


def _peer_aggregate(agg, maxint):
    if agg.func == "#times":
        raise Unsupported("the peer has no #times")
    # A set element of QOR is (aggregated value, ground atom of the normalised
    # conjunction), and that atom carries all aggregated terms, so two elements
    # are the same exactly when their tuples of aggregated terms are: the
    # peer's tuple semantics with the aggregated terms written as the tuple.
    inner = "%s{%s : %s}" % (agg.func, ",".join(str(t) for t in agg.terms),
                             ", ".join(_peer_literals(agg.conj, maxint)))
    neg = "not " if agg.neg else ""
    if agg.assign:
        var = str(agg.lower[0])
        out = ["%s = %s" % (var, inner)]
        if agg.func in ("#min", "#max"):
            # QOR leaves #min/#max of an empty set without value, so the
            # literal fails; the peer would bind the infimum or supremum.
            out.append("0 <= %s" % var)
            out.append("%s <= %d" % (var, MAXGUARD))
        return out
    low, low_inc = agg.lower if agg.lower is not None else (Int(0), True)
    high, high_inc = agg.upper if agg.upper is not None else (Int(MAXGUARD), True)
    # Both guards are always written: QOR supplies 0 and 2147483647 for missing
    # ones, which also makes an aggregate without value (#min/#max over an
    # empty set) false on both sides.
    return ["%s%s %s %s %s %s" % (neg, low, "<=" if low_inc else "<", inner,
                                   "<=" if high_inc else "<", high)]


def _global_variables(lits):
    """The variables of a body outside aggregate sets, in order of first
    occurrence (each ground instance is one substitution of them)."""
    out = []
    for lit in lits:
        names = lit.guard_variables() if isinstance(lit, Aggregate) else lit.variables()
        for name in names:
            if name not in out:
                out.append(name)
    return out


def _peer_weak(index, weak, maxint):
    """QOR counts the weight of every violated ground instance, and two
    instances never merge: each substitution of the body variables is one.
    The peer merges equal tuples, so its tuple holds the statement number and
    the body variables. Weights stay in thousandths."""
    if isinstance(weak.weight, Var):
        weight = "%s*1000" % weak.weight
    else:
        weight = str(weak.weight)
    names = _global_variables(weak.body)
    if any(n.startswith("_") for n in names):
        raise Unsupported("anonymous variable in a weak constraint")
    terms = ", ".join(["w%d" % index] + names)
    return ":~ %s. [%s@%d, %s]" % (", ".join(_peer_literals(weak.body, maxint)), weight,
                                   weak.level, terms)


def to_peer(program):
    """The program in the peer's syntax, with the same answer sets, and with
    weak constraints the same optimal ones. Every level from 1 to the highest
    one gets a weak constraint of weight 0, so that the peer reports a cost
    for each of them, highest level first."""
    lines = []
    levels = [w.level for w in program.weak_constraints()]
    for level in range(1, max(levels, default=0) + 1):
        lines.append(":~ #true. [0@%d, level]" % level)
    for index, s in enumerate(program.statements):
        if isinstance(s, WeakConstraint):
            lines.append(_peer_weak(index, s, program.maxint))
            continue
        if isinstance(s, Range):
            lines.append("%s(%d..%d)." % (s.pred, s.low, s.high))
            continue
        head = " ; ".join(a.text() for a in s.head)
        body = ", ".join(_peer_literals(s.body, program.maxint))
        if not s.head:
            lines.append(":- %s." % body)
        elif not s.body:
            lines.append(head + ".")
        else:
            lines.append("%s :- %s." % (head, body))
    return "\n".join(lines) + "\n"


def main():
    """Translates the QOR programs named on the command line (or standard
    input) into the peer's syntax on standard output."""
    import sys
    texts = [open(p).read() for p in sys.argv[1:]] or [sys.stdin.read()]
    sys.stdout.write(to_peer(parse("\n".join(texts))))


if __name__ == "__main__":
    main()
