// SYNTAX TEST "source.jass" "literals, comments and the directive"
set a = "tab\t end\\" + "bad \q \" still inside"
//      ^ punctuation.definition.string.begin.jass
//       ^^^ string.quoted.double.jass
//          ^^ constant.character.escape.jass
//                ^^ constant.character.escape.jass
//                  ^ punctuation.definition.string.end.jass
//                           ^^ invalid.illegal.escape.jass
//                              ^^ constant.character.escape.jass
//                                ^^^^^^^^^^^^ string.quoted.double.jass
set b = 'hfoo' + 'A' + 'abc' + '\n' + 'a\\bc'
//      ^^^^^^ constant.numeric.rawid.jass
//               ^^^ constant.numeric.rawid.jass
//                     ^^^^^ invalid.illegal.rawid.jass
//                             ^^^^ constant.numeric.rawid.jass
//                                    ^^^^^^^ constant.numeric.rawid.jass
set c = $FF + 0x1f + 017 + 42 + 0 + 1. + .5 + 3.25
//      ^^^ constant.numeric.hex.jass
//            ^^^^ constant.numeric.hex.jass
//                   ^^^ constant.numeric.octal.jass
//                         ^^ constant.numeric.decimal.jass
//                              ^ constant.numeric.decimal.jass
//                                  ^^ constant.numeric.real.jass
//                                       ^^ constant.numeric.real.jass
//                                            ^^^^ constant.numeric.real.jass
set d = 1 // a note
//        ^^ comment.line.double-slash.jass punctuation.definition.comment.jass
//           ^^^^^^ comment.line.double-slash.jass
//! open a child
// <--- meta.preprocessor.directive.jass keyword.control.directive.jass
//  ^^^^^^^^^^^^ string.unquoted.directive.jass
x //! not a directive
//^^^^^^^^^^^^^^^^^^^ comment.line.double-slash.jass
