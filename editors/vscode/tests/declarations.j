// SYNTAX TEST "source.jass" "declarations"
type unit extends widget
// <---- storage.type.type.jass
//   ^^^^ entity.name.type.jass
//        ^^^^^^^ storage.modifier.extends.jass
//                ^^^^^^ entity.other.inherited-class.jass
constant native GetTriggerUnit takes nothing returns unit
// <-------- storage.modifier.jass
//       ^^^^^^ storage.type.function.jass
//              ^^^^^^^^^^^^^^ entity.name.function.jass
//                             ^^^^^ keyword.other.jass
//                                   ^^^^^^^ support.type.jass
//                                           ^^^^^^^ keyword.other.jass
globals
// <------- keyword.other.jass
    integer array counts
//  ^^^^^^^ entity.name.type.jass
//          ^^^^^ storage.modifier.array.jass
//                ^^^^^^ variable.other.declaration.jass
    constant real SPEED = 1.5
//  ^^^^^^^^ storage.modifier.jass
//           ^^^^ entity.name.type.jass
//                ^^^^^ variable.other.declaration.jass
//                      ^ keyword.operator.assignment.jass
//                        ^^^ constant.numeric.real.jass
endglobals
// <---------- keyword.other.jass
function Kill takes unit u, integer n returns nothing
// <-------- storage.type.function.jass
//       ^^^^ entity.name.function.jass
//                  ^^^^ - entity.name.type.jass
//                          ^^^^^^^ support.type.jass
    local unit target = u
//  ^^^^^ storage.modifier.jass
//        ^^^^ entity.name.type.jass
//             ^^^^^^ variable.other.declaration.jass
endfunction
// <----------- keyword.other.jass
