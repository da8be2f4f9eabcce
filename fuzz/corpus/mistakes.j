globals
  integer a = 08 + 0X1 + 1.5f + 12ab
  string s = "line
break\q"
  integer r = 'abcde fg'
endglobals
~ //! child
function f takes nothing returns integer
  return
  return "x"
  set y = f
endfunction
//! again
