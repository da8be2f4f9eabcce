function interface Action takes integer x returns boolean
function interface Unused takes nothing returns nothing
function IsEven takes integer x returns boolean
    return x - x / 2 * 2 == 0
endfunction
function Later takes nothing returns nothing
endfunction
function Run takes nothing returns nothing
    local Action a = Action.IsEven
    local boolean b = a.evaluate(3)
    call a.execute(4)
    call IsEven.evaluate(5)
    call Later.execute()
    call I2S(Later.name)
    set a = Action.Later
endfunction
struct Tick
    method fire takes nothing returns nothing
    endmethod
    static method go takes nothing returns nothing
        call thistype.fire.execute(thistype(0))
    endmethod
endstruct
