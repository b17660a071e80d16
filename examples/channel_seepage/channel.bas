# A channel crossing a strip aquifer of five one-mile cells
# Every cell active; the heads start at 39.5 ft (feet and hours)
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
-999.0
CONSTANT 39.5
