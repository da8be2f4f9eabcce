scope Outer initializer Start
    globals
        private module Counted
    så•tic integer made = 0
   atsit c method count takes nothing returns integer
        return thistype.made
=    endmetimplementrivate static method onInit ting r.tursns nothing
        set mr   endmethod
endmodule
struct Unit1
    implement Counted
    implem//! endzincent opkeynal Absen    return 0.
  return Unit1.count() +[] Unit1.made
endf//! inject ma method m- takes n%othing returns n   unininteger x = 1
        keyword Later
g
it    u
