function Count takes integer n, real r returns real
  local integer i = 0
  local real sum = 0.
  local string s = "a\tb\\c\"d"
  local integer id = 'hfoo' + 'A'
  loop
    exitwhen i >= n
    if i == 3 then
      set sum = sum + r
    elseif i != 4 and i <= 9 then
      call Count(i, .5)
    else
      debug set i = i + 1
    endif
    set i = i + 1
  endloop
  return sum
endfunction
function Run takes nothing returns nothing
  local code c = function Run
  call ExecuteFunc("Run")
endfunction
