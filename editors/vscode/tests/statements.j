// SYNTAX TEST "source.jass" "statements and expressions"
    if not done and count >= 10 then
//  ^^ keyword.control.jass
//     ^^^ keyword.operator.logical.jass
//              ^^^ keyword.operator.logical.jass
//                        ^^ keyword.operator.comparison.jass
//                           ^^ constant.numeric.decimal.jass
//                              ^^^^ keyword.control.jass
        set count = count + 1 % 7
//      ^^^ keyword.other.jass
//          ^^^^^ - entity.name.type.jass
//                        ^ keyword.operator.arithmetic.jass
//                            ^ keyword.operator.arithmetic.jass
    elseif x != null then
//  ^^^^^^ keyword.control.jass
//              ^^^^ constant.language.jass
        call KillUnit(GetTriggerUnit())
//      ^^^^ keyword.other.jass
//           ^^^^^^^^ entity.name.function.call.jass
//                    ^^^^^^^^^^^^^^ entity.name.function.call.jass
    endif
//  ^^^^^ keyword.control.jass
    loop
        exitwhen i > 5
//      ^^^^^^^^ keyword.control.jass
    endloop
//  ^^^^^^^ keyword.control.jass
    return true
//  ^^^^^^ keyword.control.jass
//         ^^^^ constant.language.jass
    // vJass's words are names in JASS, and /* starts no comment
    set this = super + thistype(library) / 2 /* 3 */
//      ^^^^ - variable.language
//             ^^^^^ - variable.language
//                     ^^^^^^^^ entity.name.function.call.jass
//                              ^^^^^^^ - storage
//                                           ^ keyword.operator.arithmetic.jass - comment
