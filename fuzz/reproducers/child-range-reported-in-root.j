globals
  integer Test = 0
endglobals
function f takes nothing returns nothing
  local integer i = ~//! x
endfunction
