# Every cell active; the heads start at 100 m (the river cells of column 20
# become specified-head cells through the FHB file)
# Options (FREE); IBOUND of each layer (< 0 specified head, 0 inactive,
# > 0 active); HEADINACT (the head shown at inactive cells); STRT (starting
# heads) of each layer
FREE
CONSTANT 1
-999.0
CONSTANT 100.0
