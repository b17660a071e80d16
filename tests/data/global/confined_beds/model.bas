# basic package
free SHOWPROGRESS
