# Every cell active; heads start at 50 m
FREE
CONSTANT 1
-999.0
CONSTANT 50.0
