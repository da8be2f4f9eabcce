library Config
    globals
        constant boolean DEBUG_ON = true
    endglobals
endlibrary
library Uses requires Config, optional Absent
    static if LIBRARY_Absent then
        function A takes nothing returns nothing
            call Absent_Go()
        endfunction
    elseif DEBUG_ON and not false then
        function A takes nothing returns nothing
        endfunction
    else
        function A takes nothing returns integer
        endfunction
    endif
    struct S
        static if DEBUG_ON then
            integer kept
        endif
        method m takes nothing returns nothing
            static if not DEBUG_ON then
                set .kept = 1
            endif
        endmethod
    endstruct
endlibrary
