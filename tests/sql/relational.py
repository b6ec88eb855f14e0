#!/usr/bin/env python3
"""Queries a small employee/department database through qor's SQL front-end
and checks every result table against the relational answer that Python's
sqlite3 module computes over the same rows.

The rows are written once as core-language facts and once into sqlite
tables; each query runs unchanged on both. A result is a set of rows (the
front-end derives facts, so duplicates collapse); each row must print as its
values, each followed by two tabs when it is an integer or a text of at most
seven characters and by one tab otherwise. The deep-nesting check at the end
makes sure a parse stack overflow is reported and not a crash.

  relational.py --qor PATH
"""
import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile

SCHEMA = ("DATALOG SCHEMA emp(ename, dno, mgr, grade), dept(dno, dname, city),\n"
          "  proj(pname, dno), works(ename, pname);\n")

TABLES = {
    "emp": ["ename", "dno", "mgr", "grade"],
    "dept": ["dno", "dname", "city"],
    "proj": ["pname", "dno"],
    "works": ["ename", "pname"],
}

ROWS = {
    "dept": [(1, "engineering", "vienna"), (2, "sales", "graz"), (3, "research", "linz"),
             (4, "hr", "vienna")],
    "emp": [("ann", 1, "none", 3), ("bob", 1, "ann", 2), ("cid", 1, "bob", 1),
            ("dora", 2, "ann", 3), ("eve", 2, "dora", 1), ("fritz", 2, "dora", 2),
            ("gustav", 3, "ann", 3), ("hannelore", 3, "gustav", 2), ("ida", 3, "hannelore", 1),
            ("jo", 4, "ann", 2), ("karl", 1, "bob", 1), ("lena", 3, "gustav", 1)],
    "proj": [("compiler", 1), ("webshop", 2), ("quantumlab", 3), ("payroll", 4),
             ("database", 1)],
    "works": [("bob", "compiler"), ("cid", "compiler"), ("karl", "database"),
              ("eve", "webshop"), ("fritz", "webshop"), ("hannelore", "quantumlab"),
              ("ida", "quantumlab"), ("lena", "quantumlab"), ("jo", "payroll"),
              ("cid", "database"), ("ann", "payroll")],
}

QUERIES = [
    # join of two relations
    "SELECT e.ename, d.dname FROM emp e, dept d WHERE e.dno = d.dno",
    # unqualified attributes that only one relation of the FROM list has
    "SELECT ename, city FROM emp, dept WHERE emp.dno = dept.dno",
    # a constant condition
    "SELECT ename FROM emp WHERE grade = 3",
    # join and constants together
    "SELECT e.ename FROM emp e, dept d WHERE e.dno = d.dno AND d.dno = 1 AND e.grade = 1",
    # self-join: employees in the same department as their manager
    "SELECT e.ename, m.ename FROM emp e, emp m WHERE e.mgr = m.ename AND e.dno = m.dno",
    # self-join: colleagues of equal grade in one department
    "SELECT a.ename, b.ename FROM emp a, emp b WHERE a.dno = b.dno AND a.grade = b.grade",
    # three relations
    "SELECT w.ename, p.pname, d.city FROM works w, proj p, dept d "
    "WHERE w.pname = p.pname AND p.dno = d.dno",
    # four relations, one of them twice
    "SELECT w.ename, m.ename FROM works w, proj p, emp e, emp m "
    "WHERE w.pname = p.pname AND w.ename = e.ename AND e.mgr = m.ename AND m.dno = p.dno",
    # every attribute of the FROM list
    "SELECT * FROM dept, proj WHERE dept.dno = proj.dno",
    # union
    "SELECT ename FROM emp WHERE grade = 1 UNION SELECT mgr FROM emp WHERE dno = 2",
    "SELECT e.ename, p.pname FROM emp e, proj p WHERE e.dno = p.dno AND e.grade = 3 "
    "UNION SELECT ename, pname FROM works",
    # WITH
    "WITH senior(n, d) AS (SELECT ename, dno FROM emp WHERE grade = 3) "
    "SELECT s.n, d.dname FROM senior s, dept d WHERE s.d = d.dno",
    "WITH staff(n, c) AS (SELECT e.ename, d.city FROM emp e, dept d WHERE e.dno = d.dno), "
    "busy(n) AS (SELECT ename FROM works) "
    "SELECT s.n, s.c FROM staff s, busy b WHERE s.n = b.n",
    # recursive WITH: the chain of command
    "WITH RECURSIVE over(low, high) AS (SELECT ename, mgr FROM emp "
    "UNION SELECT o.low, e.mgr FROM over o, emp e WHERE o.high = e.ename) "
    "SELECT low, high FROM over",
]


def fact_text():
    lines = []
    for table, rows in ROWS.items():
        for row in rows:
            lines.append(f"{table}({', '.join(str(value) for value in row)}).")
    return "\n".join(lines) + "\n"


def reference_answers():
    db = sqlite3.connect(":memory:")
    for table, columns in TABLES.items():
        db.execute(f"CREATE TABLE {table} ({', '.join(columns)})")
        marks = ", ".join("?" for _ in columns)
        db.executemany(f"INSERT INTO {table} VALUES ({marks})", ROWS[table])
    return [set(db.execute(query).fetchall()) for query in QUERIES]


def table_line(row):
    cells = []
    for value in row:
        text = str(value)
        cells.append(text + ("\t\t" if isinstance(value, int) or len(text) <= 7 else "\t"))
    return "".join(cells)


def run_qor(qor, work, sql):
    path = os.path.join(work, "q.sql")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(sql)
    return subprocess.run([qor, "-silent", "-FS", os.path.join(work, "db.dl"), path],
                          capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qor", required=True)
    args = parser.parse_args()
    qor = os.path.abspath(args.qor)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "db.dl"), "w", encoding="utf-8") as handle:
            handle.write(fact_text())
        for query, expected in zip(QUERIES, reference_answers()):
            proc = run_qor(qor, work, SCHEMA + query + ";\n")
            lines = proc.stdout.splitlines()
            problems = []
            if proc.returncode != 0 or proc.stderr:
                problems.append(f"status {proc.returncode}, stderr {proc.stderr!r}")
            if len(lines) != len(set(lines)):
                problems.append("a row is printed twice")
            wanted = sorted(table_line(row) for row in expected)
            if sorted(lines) != wanted:
                problems.append(f"rows {sorted(lines)!r}\n  expected {wanted!r}")
            if not expected:
                problems.append("the reference answer is empty, the query tests nothing")
            if problems:
                failed += 1
                print(f"FAIL {query}")
                for problem in problems:
                    print("  " + problem)
            else:
                passed += 1

        depth = 12000
        nested = "(" * depth + "SELECT ename FROM emp" + ")" * depth
        proc = run_qor(qor, work, SCHEMA + nested + ";\n")
        if proc.returncode == 0 and proc.stderr.endswith("line 3: memory exhausted.\n"):
            passed += 1
        else:
            failed += 1
            print(f"FAIL nesting {depth} deep: status {proc.returncode}, stderr {proc.stderr[-300:]!r}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
