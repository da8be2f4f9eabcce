globabals
function f t ~//! x
endfunctionativens nothing
  local integer i = ~//! x
endfunction
