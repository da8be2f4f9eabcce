module Counted
    static integer made = 0
    static method count takes nothing returns integer
        return thistype.made
    endmethod
    private static method onInit takes nothing returns nothing
        set made = 0
    endmethod
endmodule
struct Unit1
    implement Counted
    implement optional Absent
    implement Missing
    unit u
endstruct
function Made takes nothing returns integer
    return Unit1.count() + Unit1.made
endfunction
module Open
    method m takes nothing returns nothing
