# Every cell active; the heads start at 98 m
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 98.0
CONSTANT 98.0
