# Every cell active; the heads start at 29 m
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 29.0
CONSTANT 29.0
