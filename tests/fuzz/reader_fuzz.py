#!/usr/bin/env python3
"""Seeded random-input test of the core-language, ".plan" and ".sql" readers.

Mutates the programs of the corpus (byte flips, token insertions, splices,
truncations, random token soup) and runs qor on each result with every
non-ground dump switched on. Corpus files ending in ".plan" are action
descriptions: their mutations are read by the planning front-end, with a
small plan length and plan count so that every run stays short. Files ending
in ".hyp" or ".obs" are diagnosis hypotheses and observations: their
mutations keep the ending and go to a diagnosis mode with a small theory
beside it, up to the first diagnosis. Corpus files ending in ".sql" are read
with -FS beside a small facts file, mutated with SQL tokens. A run passes when
qor ends by itself within the time limit with one of its own exit statuses
(for SQL also those of the translation errors), and no sanitizer reported
anything. Failing inputs are written to the directory given by --keep.

  reader_fuzz.py --qor PATH [--seed N] [--iterations N] [--keep DIR] CORPUS_DIR
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

TOKENS = [
    "p", "q(X)", "r(X,Y)", "X", "Y", "_", ":-", "<-", ".", "..", "v", "|", ";", "not ", "non ",
    "#count{", "#sum{", "#times{", "#min{", "#max{", "#any{", "#avg{", "}", "{", " : ", "<", "<=",
    ">", ">=", "=", "==", "!=", "<>", "(", ")", ",", "[", "]", ":~", "?", "#const ", "#maxint",
    "#int(X)", "#succ(X,Y)", "+", "*", "1", "0", "2.5", "1.0505", "123456789", "1234567890",
    "\"str\"", "\"", "-", "~", "!", "$x", "%c\n", "\n", "\r", "\r\n", "\t", "\x00", "\xff", "a",
    "#import(db,\"u\",\"p\",\"select\",t).\n", "#export(db,\"u\",\"p\",t,p).\n", "o { a. }",
    "o : o2 { -a. }", "3..1", "p(1..3).", "X = Y + Z", "#maxint = 5.", "aux#1", "__x",
    "NOT ", "Non ", "nota", "ab(c)", "h(1)", ". [3]", "[999999999]", "\"a b\"", "Pump",
]

DIAGNOSIS_MODES = ["-FD", "-FDmin", "-FDsingle", "-FDmincost", "-FR", "-FRmin", "-FRsingle"]

# The theory read before a mutated ".hyp" or ".obs" file.
DIAGNOSIS_THEORY = b"""p :- h1. q :- h2. p :- h3. q :- h3.
ok(X) :- comp(X), not ab(X). comp(c1). comp(c2). :- ok(c1), ok(c2).
"""

PLAN_TOKENS = [
    "fluents:", "actions:", "always:", "initially:", "goal:", "caused ", "if ", "after ",
    "executable ", "nonexecutable ", "forbidden ", "inertial ", "default ", "total ",
    "requires ", "costs ", "where ", "time", "noConcurrency.", "securePlan.", "false", "False",
    "f", "f(X)", "a(X,Y)", "-f", "~f", "not ", "non ", ",", ".", ":", "?", "? (2)", "(", ")",
    "X", "_", "1", "1234567890", "#maxint", "#int(X)", "#succ(X,Y)", "X = Y + Z", "<>", "==",
    "=<", "!", "#", "#foo", "\"s\"", "\"", "%c\n", "\n", "\t", "\x00", "\xff", "$",
]

SQL_TOKENS = [
    "SELECT ", "select ", "Select ", " FROM ", " WHERE ", " AND ", " OR ", " UNION ", " EXCEPT ",
    " INTERSECT ", " ALL ", " DISTINCT ", "WITH ", "RECURSIVE ", " AS ", "VALUES ", "TABLE ",
    " UNLESS ", " SUCH THAT ", "(EXISTS ", "DATALOG SCHEMA ", "DATALOG-SCHEMA ", "BETWEEN", " IN ",
    "r", "s", "a", "b", "c", "r.a", "x.b", "*", "=", "<>", "<", ">=", "+", "-", "/", "(", ")", ",",
    ";", ".", ":", "1", "-2", "3.5", ".5", "1e9", "99999999999", "'str'", "'", "--c\n", "--",
    "\n", "#", "\x00", "\xff", "r(a, b)",
]

EXIT_STATUSES = {0, 1, 2, 255}
SQL_EXIT_STATUSES = set(range(10))  # translation errors end with 1 to 9
SQL_FACTS = b"r(1, 2). r(2, 3). s(2, 3). s(x, y). emp(ann, it). mgr(it, bob).\n"


def mutate(rng, data, corpus, tokens=TOKENS, repeat=True):
    text = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        choice = rng.randrange(6)
        pos = rng.randint(0, len(text))
        if choice == 0 and text:
            text[rng.randrange(len(text))] = rng.randrange(256)
        elif choice in (1, 2):
            text[pos:pos] = rng.choice(tokens).encode("latin-1")
        elif choice == 3 and text:
            end = min(len(text), pos + rng.randint(1, 20))
            del text[pos:end]
        elif choice == 4:
            other = rng.choice(corpus)
            start = rng.randint(0, len(other))
            text[pos:pos] = other[start:start + rng.randint(1, 200)]
        else:
            soup = "".join(rng.choice(tokens) for _ in range(rng.randint(1, 40)))
            text[pos:pos] = soup.encode("latin-1")
    if repeat and rng.random() < 0.05:
        text = bytearray(text * rng.randint(2, 50))
    return bytes(text)


def run_one(qor, path, data, use_stdin, planning=None, diagnosis=None):
    args = [qor, "-silent", "--print-edb", "--print-idb", "--print-constraints",
            "--print-wconstraints"]
    sql = path.endswith(".sql")
    if planning:
        # A mutated goal may ask for any plan length; the option bounds it.
        args += [planning, "-planlength=2", "-n=3"]
        use_stdin = False
    if diagnosis:
        mode, theory = diagnosis
        args += [mode, "-n=1", theory]
        use_stdin = False
    if sql:
        facts = os.path.join(os.path.dirname(path), "facts.dl")
        with open(facts, "wb") as handle:
            handle.write(SQL_FACTS)
        args += ["-FS", facts, path]
    elif use_stdin:
        args.append("--")
    else:
        args.append(path)
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:exitcode=86"
    env["UBSAN_OPTIONS"] = "halt_on_error=1:exitcode=87:print_stacktrace=1"
    try:
        proc = subprocess.run(args, input=data if use_stdin else b"", capture_output=True,
                              timeout=20, env=env)
    except subprocess.TimeoutExpired:
        return "hang (no end within 20 s)"
    err = proc.stderr.decode("latin-1")
    if "Sanitizer" in err or "runtime error" in err:
        return "sanitizer report:\n" + err[-3000:]
    if proc.returncode in (SQL_EXIT_STATUSES if sql else EXIT_STATUSES):
        return None
    if proc.returncode == 99 and "not available" in err:
        return None  # a phase that is not built yet
    return f"exit status {proc.returncode}:\n" + err[-3000:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--iterations", type=int, default=300)
    parser.add_argument("--keep", default=None)
    parser.add_argument("corpus")
    args = parser.parse_args()
    corpus, plans, diagnoses, queries = [], [], [], []
    for name in sorted(os.listdir(args.corpus)):
        with open(os.path.join(args.corpus, name), "rb") as handle:
            data = handle.read()
        if name.endswith(".plan"):
            plans.append(data)
        elif name.endswith((".hyp", ".obs")):
            diagnoses.append((name[-4:], data))
        elif name.endswith(".sql"):
            queries.append(data)
        else:
            corpus.append(data)
    rng = random.Random(args.seed)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        theory = os.path.join(work, "theory.dl")
        with open(theory, "wb") as handle:
            handle.write(DIAGNOSIS_THEORY)
        for iteration in range(args.iterations):
            planning = diagnosis = None
            if diagnoses and rng.random() < 0.2:
                suffix, original = rng.choice(diagnoses)
                diagnosis = (rng.choice(DIAGNOSIS_MODES), theory)
                # Repeated hypotheses would only make the search long.
                data = mutate(rng, original, [d for _, d in diagnoses], repeat=False)
                path = os.path.join(work, "input" + suffix)
            elif plans and rng.random() < 0.3:
                planning = rng.choice(["-FPopt", "-FPsec", "-FP", "-FPc"])
                data = mutate(rng, rng.choice(plans), plans, PLAN_TOKENS)
                path = os.path.join(work, "input.plan")
            elif queries and rng.random() < 0.25:
                data = mutate(rng, rng.choice(queries), queries, SQL_TOKENS)
                path = os.path.join(work, "input.sql")
            else:
                data = mutate(rng, rng.choice(corpus), corpus)
                path = os.path.join(work, "input.dl")
            with open(path, "wb") as handle:
                handle.write(data)
            problem = run_one(os.path.abspath(args.qor), path, data, rng.random() < 0.2, planning,
                              diagnosis)
            if problem:
                failures += 1
                print(f"FAIL iteration {iteration} (seed {args.seed}): {problem}")
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    suffix = os.path.splitext(path)[1]
                    with open(os.path.join(args.keep, f"crash-{args.seed}-{iteration}{suffix}"), "wb") as h:
                        h.write(data)
    print(f"{args.iterations - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
