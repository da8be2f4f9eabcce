type Ints extends integer array [10]
type Big extends real array [100, 40000]
type Bad extends unit array [0]
function UseInts takes nothing returns nothing
    local Ints a = Ints.create()
    local Big b = Big.create()
    set a[3] = 4
    set b[1] = a[3] + Ints.size + a.size
    call a.destroy()
endfunction
globals
    key K1
    integer g = K1
endglobals
hook TimerStart Later
function Later takes timer t, real r, boolean p, code c returns nothing
endfunction
