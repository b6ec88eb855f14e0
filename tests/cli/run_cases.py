#!/usr/bin/env python3
"""Runs golden command-line cases against the qor executable.

A case file holds cases one after another. Each case starts with a header
line "## case: <name>" and consists of sections, each opened by a line
beginning with "## ":

  ## args: <arguments, split like a shell would>
  ## file: <name>        the following lines are written to <name>
  ## stdin               the following lines are fed to standard input
  ## stdout              expected standard output
  ## stderr              expected standard error
  ## status: <n>         expected exit status (default 0)

Section contents are the lines up to the next "## " line, each with its
line end; a section header ending in " noeol" drops the final line end.
Blank lines are significant. In expected output "@ANY@" matches any text
within one line (used for the banner's build date and compiler) and
"@TIME@" a time as the statistics print it ("<seconds>.<six digits>" or
"TIMING ERROR."), so that a case fixes the format but no value. Lines
starting with "#!" are comments.

  run_cases.py --qor PATH [--update] FILE...
  run_cases.py --qor PATH --stats-invariance FILE...

--stats-invariance runs every case once as written and once with each of
the statistics options added, and fails when standard output or the exit
status differ: statistics go to standard error only.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile


class Case:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.args = []
        self.files = []  # (name, content)
        self.stdin = None
        self.stdout = ""
        self.stderr = ""
        self.status = 0
        self.order = []  # section layout, kept for --update


def parse(path):
    cases = []
    current = None
    section = None
    buf = []

    def flush():
        nonlocal buf, section
        if section is None:
            buf = []
            return
        kind, arg, noeol = section
        text = "".join(line + "\n" for line in buf)
        if noeol and text.endswith("\n"):
            text = text[:-1]
        if kind == "file":
            current.files.append((arg, text))
        elif kind == "stdin":
            current.stdin = text
        elif kind == "stdout":
            current.stdout = text
        elif kind == "stderr":
            current.stderr = text
        buf = []
        section = None

    with open(path, encoding="utf-8", newline="\n") as handle:
        lines = handle.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.startswith("#!"):
            continue
        if line.startswith("## "):
            flush()
            header = line[3:]
            noeol = header.endswith(" noeol")
            if noeol:
                header = header[: -len(" noeol")]
            if header.startswith("case:"):
                current = Case(header[5:].strip(), number)
                cases.append(current)
                continue
            if current is None:
                sys.exit(f"{path}:{number}: section outside a case")
            if header.startswith("args:"):
                current.args = shlex.split(header[5:])
            elif header.startswith("status:"):
                current.status = int(header[7:])
            elif header.startswith("file:"):
                section = ("file", header[5:].strip(), noeol)
            elif header in ("stdin", "stdout", "stderr"):
                section = (header, None, noeol)
                current.order.append(header)
            else:
                sys.exit(f"{path}:{number}: unknown section '{header}'")
            continue
        if section is None:
            if line.strip() == "":
                continue
            sys.exit(f"{path}:{number}: text outside a section")
        buf.append(line)
    flush()
    return cases


PLACEHOLDERS = {"@ANY@": ".*", "@TIME@": r"(?:\d+\.\d{6}|TIMING ERROR\.)"}
PLACEHOLDER_SPLIT = re.compile("(" + "|".join(map(re.escape, PLACEHOLDERS)) + ")")


def matches(expected, actual):
    if not PLACEHOLDER_SPLIT.search(expected):
        return expected == actual
    exp_lines = expected.split("\n")
    act_lines = actual.split("\n")
    if len(exp_lines) != len(act_lines):
        return False
    for exp, act in zip(exp_lines, act_lines):
        pattern = "".join(
            PLACEHOLDERS.get(piece) or re.escape(piece) for piece in PLACEHOLDER_SPLIT.split(exp)
        )
        if not re.fullmatch(pattern, act, re.S):
            return False
    return True


# The statistics options whose output must leave standard output alone.
STATISTICS_VARIANTS = (["-stats"], ["-stats++", "-stats-grounding++"])


def check_stats_invariance(qor, path):
    """Returns the number of cases whose output the statistics changed."""
    failed = 0
    for case in parse(path):
        stdout, _, status = run(qor, case)
        for extra in STATISTICS_VARIANTS:
            args = case.args
            case.args = args + extra
            variant_stdout, _, variant_status = run(qor, case)
            case.args = args
            if (variant_stdout, variant_status) != (stdout, status):
                failed += 1
                print(f"FAIL {path}:{case.line}: {case.name} with {' '.join(extra)}")
                print(f"  stdout/status without:\n{stdout!r} {status}")
                print(f"  stdout/status with:\n{variant_stdout!r} {variant_status}")
    return failed


def run(qor, case):
    with tempfile.TemporaryDirectory() as work:
        for name, text in case.files:
            full = os.path.join(work, name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8", newline="\n") as handle:
                handle.write(text)
        proc = subprocess.run(
            [qor] + case.args,
            cwd=work,
            input=(case.stdin or "").encode(),
            capture_output=True,
            timeout=60,
        )
    return (
        proc.stdout.decode("utf-8", "replace"),
        proc.stderr.decode("utf-8", "replace"),
        proc.returncode,
    )


def section_text(header, text):
    if text == "":
        return f"## {header}\n"
    if text.endswith("\n"):
        return f"## {header}\n{text}"
    return f"## {header} noeol\n{text}\n"


def rewrite(path, results):
    """Rewrites the expected sections of every case with the actual output."""
    with open(path, encoding="utf-8", newline="\n") as handle:
        lines = handle.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = []
    index = -1
    skipping = False
    for line in lines:
        if line.startswith("## "):
            header = line[3:]
            if header.endswith(" noeol"):
                header = header[: -len(" noeol")]
            if header.startswith("case:"):
                if index >= 0:
                    out.append(emit(results[index]))
                index += 1
                skipping = False
                out.append(line + "\n")
                continue
            if header in ("stdout", "stderr") or header.startswith("status:"):
                skipping = True
                continue
            skipping = False
        if skipping:
            continue
        out.append(line + "\n")
    if index >= 0:
        out.append(emit(results[index]))
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write("".join(out))


def emit(result):
    stdout, stderr, status = result
    return section_text("stdout", stdout) + section_text("stderr", stderr) + f"## status: {status}\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--stats-invariance", action="store_true")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    qor = os.path.abspath(args.qor)
    if args.stats_invariance:
        failed = sum(check_stats_invariance(qor, path) for path in args.files)
        print(f"{failed} cases changed by statistics")
        return 1 if failed else 0
    failed = passed = 0
    for path in args.files:
        cases = parse(path)
        results = []
        for case in cases:
            stdout, stderr, status = run(qor, case)
            results.append((stdout, stderr, status))
            problems = []
            if not matches(case.stdout, stdout):
                problems.append(("stdout", case.stdout, stdout))
            if not matches(case.stderr, stderr):
                problems.append(("stderr", case.stderr, stderr))
            if status != case.status:
                problems.append(("status", str(case.status), str(status)))
            if problems and not args.update:
                failed += 1
                print(f"FAIL {path}:{case.line}: {case.name}")
                for what, exp, act in problems:
                    print(f"  {what} expected:\n{exp!r}\n  {what} actual:\n{act!r}")
            else:
                passed += 1
        if args.update:
            rewrite(path, results)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
