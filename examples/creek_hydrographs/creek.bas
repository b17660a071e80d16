# Every cell active; the heads start at 17 m
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 17.0
CONSTANT 17.0
