struct List extends array
    private static integer array next
    static method operator [] takes integer i returns thistype
        return thistype(i)
    endmethod
    method operator []= takes integer i, integer v returns nothing
        set next[this + i] = v
    endmethod
    method operator size takes nothing returns integer
        return next[this]
    endmethod
    method operator size= takes integer n returns nothing
        set next[this] = n
    endmethod
    method operator < takes thistype other returns boolean
        return integer(this) < integer(other)
    endmethod
    method operator == takes thistype other returns boolean
        return this == other
    endmethod
endstruct
function UseList takes nothing returns nothing
    local List l = List[3]
    set l[1] = 2
    set l.size = l.size + 1
    if l < List[4] then
    endif
endfunction
