globals
  integer s = "a
b"
  integer t = "x
b"
 "
endglobals

  "a

"
