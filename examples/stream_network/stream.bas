# Every cell active; heads start at 50 m
# A confined valley aquifer under a stream network
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
-999.0
CONSTANT 50.0
