# The reservoir (column 1) and the tailwater (the two lowest cells of
# column 10) are held at their heads
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 -1
INTERNAL 1 (FREE) 0
-1 1 1 1 1 1 1 1 1 -1
-999.0
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
INTERNAL 1.0 (FREE) 0
6 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5
