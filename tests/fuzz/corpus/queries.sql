DATALOG SCHEMA emp(name, dept), mgr(dept, boss);
datalog-schema r(a, b), s(b, c);
SELECT name, boss FROM emp, mgr WHERE emp.dept = mgr.dept;
SELECT e.name, f.name FROM emp e, emp AS f WHERE e.dept = f.dept AND e.name <> f.name;
SELECT * FROM r, s WHERE r.b = s.b;
select a from r union all select c from s except select b from s;
WITH RECURSIVE t(x, y) AS (SELECT a, b FROM r UNION SELECT t.x, s.c FROM t, s WHERE t.y = s.b)
  SELECT x FROM t WHERE y = 3;
WITH v(x) AS (SELECT a FROM r) UNLESS (EXISTS SELECT b FROM s) SUCH THAT (EXISTS SELECT c FROM s)
  SELECT x FROM v;
SELECT r.a FROM r, (SELECT c FROM s) AS z (k), TABLE (SELECT b FROM r) y WHERE r.b = -2;
VALUES 1, 2.5, .5e-3; TABLE r; SELECT ALL a, 7 FROM r x (p, q) INTERSECT SELECT b FROM s;
SELECT a FROM r WHERE a = 1 OR b = 2; -- comment
SELECT a * 2 + - b FROM r WHERE 'str' a = 1;
