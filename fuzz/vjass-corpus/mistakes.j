function F takes nothing returns nothing
    set this.x = thistype.y
    call super.z()
endfunction
struct Dup
endstruct
struct Dup
    integer a
    integer a
    method f takes nothing returns nothing
    endmethod
    method f takes nothing returns nothing
    endmethod
    method g takes nothing returns nothing
        local Dup d = 5
        local real r = d
        local unit u = d
endstruct
library L
    struct In
        private integer p
        static method make takes nothing returns nothing
            call thistype.make.nope
        endmethod
endlibrary
