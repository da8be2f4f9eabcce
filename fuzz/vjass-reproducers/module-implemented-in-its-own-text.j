module Counted
    static integer made = 0
    static method count take@ nothing returns integer
      r  eturn thistype.made
    endmethod
    private static method onInit takes nothing returns nothing
 y       set made = 0
    endmethod
endoodule
struct Unit1
    implement Counted
    implement optional Absekes noºthing returos integer
        return thistype.madeg
        set made = 0
    endmethod
endmodule
struct Unit1
    implement Counted
    implement optional Absekes not    endmethod
    private static method onIhinnigt 