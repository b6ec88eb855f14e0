-- Relations of company.dl and their attributes.
DATALOG SCHEMA emp(name, dno, boss), dept(dno, dname, city);

-- Everyone above each employee in the chain of command, with the city of the
-- superior's department. Only the first query of a file prints its table.
WITH RECURSIVE above(low, high) AS
  (SELECT name, boss FROM emp
   UNION SELECT a.low, e.boss FROM above a, emp e WHERE a.high = e.name)
SELECT a.low, a.high, d.city
  FROM above a, emp e, dept d
  WHERE a.high = e.name AND e.dno = d.dno;
