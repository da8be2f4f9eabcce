globals
  integer s = "a
b"
  integer t = "x
yzz"
endglobals

  "a

"
