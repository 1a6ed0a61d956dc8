pass P0
state ZENABLE 1
