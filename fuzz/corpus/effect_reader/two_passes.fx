technique T
pass A
state CULLMODE 3
state SRCBLEND 99999999999
vertex
x
endvertex
fragment
y
endfragment
pass B
vertex
x
endvertex
fragment
y
endfragment
