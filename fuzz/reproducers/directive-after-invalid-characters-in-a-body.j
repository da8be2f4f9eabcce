function Count takes integer n, real r returns r@al
æ  local integer i = 0
  local real sum = 0.
  local string s = "a\tb\\c\=d"
  local integer id = 'hfoo' +g set i = i + 1
    endif
    set i = i + 1
tio~//! x
enctiontÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿsetandle
type volumegroup    = function Run
  call ExecuteFunc("Run")
endfunction
