interface Shape
    method area takes nothing returns real
    method name takes nothing returns string defaults nothing
    method sides takes nothing returns integer defaults 0
endinterface
struct Square extends Shape
    real side = 1.
    method area takes nothing returns real
        return .side * .side
    endmethod
endstruct
struct Wrong extends Shape
    method area takes integer x returns real
        return 0.
    endmethod
endstruct
struct Base
    stub method hello takes nothing returns string
        return "base"
    endmethod
endstruct
struct Child extends Base
    delegate Square sq
    method hello takes nothing returns string
        return super.hello() + I2S(.sides())
    endmethod
endstruct
function UseShape takes Shape s returns real
    return s.area() + Child.create().sq.area()
endfunction
