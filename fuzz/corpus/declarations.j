type unit extends handle
type timer extends handle
globals
  constant integer MAX = 0x1F + $ff - 017
  real speed = 1.5
  string array names
  boolean ready = not false and true or false
  code handler
  unit hero = null
endglobals
native CreateTimer takes nothing returns timer
constant native GetMax takes nothing returns integer
function Add takes integer a, integer b returns integer
  return a + b * (a - b) / 2
endfunction
