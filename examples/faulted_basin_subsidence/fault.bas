# Every cell active; the heads start at 100 m (the river cells of column 20
# become specified-head cells through the FHB file)
FREE
CONSTANT 1
-999.0
CONSTANT 100.0
