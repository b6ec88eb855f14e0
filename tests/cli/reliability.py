#!/usr/bin/env python3
"""Runs qor where the world around it fails: memory limited with ulimit -v,
standard output full, closed or read by a reader that leaves, and SIGINT or
SIGTERM in the middle of an enumeration. Each case names what it checks.

  reliability.py --qor PATH [--sanitized]

--sanitized skips the memory case: the sanitizers reserve more address
space than any useful limit.
"""
import argparse
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

# Three atoms cross-multiplied: 8 million ground atoms, far beyond 200 MB.
EXPLODE = "d(1..200).\np(X,Y,Z) :- d(X), d(Y), d(Z).\n"
# 2^40 answer sets: no run gets through them.
MANY = "".join(f"a{i} v b{i}.\n" for i in range(40))
# One answer set of MANY as printed: no part of one may be missing.
ANSWER_SET = re.compile(r"^\{[ab]\d+(, [ab]\d+){39}\}$")

failures = []


def check(name, condition, detail):
    if not condition:
        failures.append(f"{name}: {detail}")


def write_program(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    return path


def out_of_memory(qor, directory):
    path = write_program(directory, "explode.dl", EXPLODE)

    def limit():
        limit_bytes = 200_000 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    run = subprocess.run([qor, "-silent", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=limit, timeout=120, text=True)
    name = "out of memory while grounding"
    check(name, run.returncode == 99, f"status {run.returncode}, stderr {run.stderr!r}")
    check(name, "An internal error occurred (out of memory while grounding)." in run.stderr,
          f"stderr {run.stderr!r}")
    check(name, "terminate" not in run.stderr, f"stderr {run.stderr!r}")


def full_output(qor, directory):
    path = write_program(directory, "p.dl", "a v b.\n")
    with open("/dev/full", "w") as full:
        run = subprocess.run([qor, "-silent", path], stdout=full, stderr=subprocess.PIPE,
                             timeout=60, text=True)
    name = "standard output on /dev/full"
    check(name, run.returncode == 1, f"status {run.returncode}")
    check(name, run.stderr == "Error writing standard output: No space left on device\n",
          f"stderr {run.stderr!r}")


def closed_output(qor, directory):
    path = write_program(directory, "p.dl", "a v b.\n")
    run = subprocess.run([qor, "-silent", path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1), timeout=60,
                         text=True)
    name = "closed standard output"
    check(name, run.returncode == 1, f"status {run.returncode}")
    check(name, run.stderr == "Error writing standard output: Bad file descriptor\n",
          f"stderr {run.stderr!r}")
    # Nothing printed, nothing lost: a program without answer sets.
    none = write_program(directory, "none.dl", "a.\n:- a.\n")
    quiet = subprocess.run([qor, "-silent", none],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           preexec_fn=lambda: os.close(1), timeout=60, text=True)
    check("closed standard output, nothing to print", quiet.returncode == 0,
          f"status {quiet.returncode}, stderr {quiet.stderr!r}")


def reader_leaves(qor, directory):
    """With SIGPIPE ignored, the search stops once the reader is gone."""
    path = write_program(directory, "many.dl", MANY)

    def ignore_sigpipe():
        signal.signal(signal.SIGPIPE, signal.SIG_IGN)

    process = subprocess.Popen([qor, "-silent", path], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, preexec_fn=ignore_sigpipe)
    first = process.stdout.readline().decode()
    process.stdout.close()
    name = "reader gone with SIGPIPE ignored"
    try:
        stderr = process.communicate(timeout=60)[1].decode()
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        check(name, False, "the search went on after the reader had gone")
        return
    check(name, ANSWER_SET.match(first.rstrip("\n")) is not None, f"first line {first!r}")
    check(name, process.returncode == 1, f"status {process.returncode}")
    check(name, stderr == "Error writing standard output: Broken pipe\n", f"stderr {stderr!r}")


def interrupted(qor, directory, sig, to_pipe):
    """An interrupt during an enumeration leaves only whole answer sets."""
    path = write_program(directory, "many.dl", MANY)
    target = "pipe" if to_pipe else "file"
    name = f"{signal.Signals(sig).name} with standard output to a {target}"
    output_path = os.path.join(directory, "interrupted.out")
    def default_signals():
        # As for a job in the foreground of a shell, whatever the test runner ignores.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)

    with open(output_path, "wb") as output:
        process = subprocess.Popen([qor, path], stdout=subprocess.PIPE if to_pipe else output,
                                   stderr=subprocess.PIPE, preexec_fn=default_signals,
                                   bufsize=0)
        if to_pipe:
            # The answer sets arrive one by one: the first (after the banner)
            # before any buffer fills. Unbuffered, so that communicate() gets
            # everything after these lines.
            text = process.stdout.readline() + process.stdout.readline()
        else:
            deadline = time.monotonic() + 60
            while os.path.getsize(output_path) < 100_000 and time.monotonic() < deadline:
                time.sleep(0.05)
            text = b""
        process.send_signal(sig)
        try:
            rest, _ = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            check(name, False, "the run went on after the signal")
            return
        text += rest or b""
    if not to_pipe:
        with open(output_path, "rb") as output:
            text = output.read()
    check(name, process.returncode == -sig, f"status {process.returncode}")
    lines = text.decode().split("\n")
    check(name, len(lines) > 2 and lines[-1] == "", "output does not end with a line end")
    body = [line for line in lines[:-1] if line and not line.startswith("QOR [")]
    check(name, len(body) > 0, "no answer set before the signal")
    for line in body:
        if not ANSWER_SET.match(line):
            check(name, False, f"cut answer set {line[:60]!r}...")
            break


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("--sanitized", action="store_true")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        if not arguments.sanitized:
            out_of_memory(arguments.qor, directory)
        full_output(arguments.qor, directory)
        closed_output(arguments.qor, directory)
        reader_leaves(arguments.qor, directory)
        for sig in (signal.SIGINT, signal.SIGTERM):
            for to_pipe in (False, True):
                interrupted(arguments.qor, directory, sig, to_pipe)
    for failure in failures:
        print(failure)
    print(f"reliability: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
