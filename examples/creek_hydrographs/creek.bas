# Every cell active; the heads start at 17 m
# Valley aquifer of two layers drained by a stream network and a canal
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 17.0
CONSTANT 17.0
