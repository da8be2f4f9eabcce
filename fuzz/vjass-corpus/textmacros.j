//! textmacro Getter takes NAME, TYPE
    function Get$NAME$ takes nothing returns $TYPE$
        return udg_$NAME$
    endfunction
//! endtextmacro
globals
    integer udg_Gold = 0
    string udg_Name = ""
endglobals
//! runtextmacro Getter("Gold", "integer")
//! runtextmacro Getter("Name", "string")
//! runtextmacro Getter("Lumber")
//! runtextmacro optional Nowhere()
//! runtextmacro Nowhere()
//! textmacro Recur
//! runtextmacro Recur()
//! endtextmacro
//! runtextmacro Recur()
//! textmacro Unended takes X
    function $X$ takes nothing returns nothing
