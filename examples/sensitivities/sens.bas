# Every cell active; the heads start at 35 m
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 35.0
CONSTANT 35.0
