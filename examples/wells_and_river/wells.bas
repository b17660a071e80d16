# Every cell active; the heads start at 35 m
# A regional aquifer with a river, recharge, a ditch, a lake and two wells
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
CONSTANT 1
-999.0
CONSTANT 35.0
CONSTANT 35.0
