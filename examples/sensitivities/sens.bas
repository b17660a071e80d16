# Every cell active; the heads start at 35 m
# The regional aquifer of wells_and_river with every stress a parameter
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 35.0
CONSTANT 35.0
