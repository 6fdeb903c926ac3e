INSERT INTO t VALUES ('a;b', "c\"d", `e;f`); -- x
SELECT 1 /* ; */;