# Every cell active; the heads start at 98 m
# A basin aquifer of two layers under a reservoir, with clay interbeds
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 98.0
CONSTANT 98.0
