#!/usr/bin/env python3
"""Programs with objects against the same programs written without them.

Every NAME.objects.dl beside this script has a twin NAME.flat.dl that says
the same by hand. Both are run under each option set of OPTION_SETS, and
the answer sets must agree as sets of sets of atoms. With weak constraints
the best models and their costs are compared. Atoms of predicates whose name
begins with "hidden_" are helpers of the hand-written program and are left
out of its answer sets.

  differential.py --qor PATH [DIR]

Ends with the line "objects: N passed, N failed".
"""
import argparse
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
from oracle import run_qor, run_qor_weak  # noqa: E402

OPTION_SETS = [[], ["-ORp-"], ["-ORb-", "-OH-"]]


def visible(model):
    return frozenset(atom for atom in model if not atom.lstrip("-").startswith("hidden_"))


def answer_sets(qor, text, options):
    """The answer sets, or for a program with weak constraints the best
    models with their costs; raises RuntimeError on any other outcome."""
    if ":~" in text:
        status, result = run_qor_weak(qor, text, options)
        if status == "ok":
            return {(visible(model), tuple(sorted(cost.items())))
                    for prefix, model, cost, _ in result if prefix == "Best model: "}
    else:
        status, result = run_qor(qor, text, options)
        if status == "ok":
            return {visible(model) for model in result}
    raise RuntimeError("%s: %s" % (status, result))


def show(sets):
    def one(entry):
        model, cost = entry if isinstance(entry, tuple) else (entry, None)
        text = "{" + ", ".join(sorted(model)) + "}"
        return text if cost is None else "%s cost %s" % (text, list(cost))
    return "\n    ".join(sorted(one(entry) for entry in sets)) or "(none)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    parser.add_argument("directory", nargs="?", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    passed = failed = 0
    for objects in sorted(glob.glob(os.path.join(args.directory, "*.objects.dl"))):
        name = os.path.basename(objects)[: -len(".objects.dl")]
        with open(objects, encoding="utf-8") as handle:
            object_text = handle.read()
        with open(objects.replace(".objects.dl", ".flat.dl"), encoding="utf-8") as handle:
            flat_text = handle.read()
        for options in OPTION_SETS:
            label = "%s %s" % (name, " ".join(options) or "(defaults)")
            try:
                got = answer_sets(args.qor, object_text, options)
                expected = answer_sets(args.qor, flat_text, options)
            except RuntimeError as error:
                print("FAIL %s: %s" % (label, error))
                failed += 1
                continue
            if got != expected or not expected:
                print("FAIL %s\n  with objects:\n    %s\n  by hand:\n    %s"
                      % (label, show(got), show(expected)))
                failed += 1
            else:
                passed += 1
    print("objects: %d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
