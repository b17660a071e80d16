# Every cell active; the heads start at 29 m
# An irrigated valley with tile drains that return water to the fields
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 29.0
CONSTANT 29.0
