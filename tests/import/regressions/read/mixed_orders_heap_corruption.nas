BEGIN BULK
GRID    1               0.0     0.0     0.0
GRID    2               1.0     0.0     0.0
GRID    3               2.0     0.0     0.0
GRID    4               0.0     1.0     0.0
GRID    5               1.0     1.0     0.0
GRID    6               2.0     1.0     0.0
GRID    7               1.5     0.0     0.0
GRID    8               2.0     0.5     0.0
GRID    9               1.5     1.0     0.0
GRID    10              1.0     255     0.0
GRID    11              1.5     0.5     0.0
CQUAD4  1       1       1       2       5       4
CQUAD   2       1       2       3       6       5       7       8       +
+       9       10