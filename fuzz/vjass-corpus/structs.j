struct Point
    real x = 0.
    real y
    readonly integer id
    static integer count = 0
    integer array cells[4]
    static method create takes real x, real y returns thistype
        local thistype p = thistype.allocate()
        set p.x = x
        set p.y = y
        set thistype.count = thistype.count + 1
        return p
    endmethod
    method length takes nothing returns real
        return .x * .x + this.y * y
    endmethod
    method onDestroy takes nothing returns nothing
        set count = count - 1
    endmethod
endstruct
struct Point3 extends Point
    real z
    method length takes nothing returns real
        return super.length() + .z
    endmethod
endstruct
function UsePoint takes nothing returns nothing
    local Point p = Point.create(1., 2.)
    local Point3 q = Point3.create(0., 0.)
    set p.id = 3
    call p.length()
    call q.nothere()
    call Point.length()
    call p.destroy()
    set p = q
    call I2S(p.typeid + q.getType())
endfunction
