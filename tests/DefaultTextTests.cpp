// The workbench's demonstration script: 24 lines with CR LF line ends, one
// byte 0xA8 on line 13, and a directive that opens a child document.

#include "TestUtil.h"

namespace torvane::test {
namespace {

// Pins the exact outcome of checking one fixed script: kind, position, length, message and order
// of each diagnostic. A change to the wording of a message or to where a range starts shows up
// here even when the same mistakes are still found.
TEST(DefaultText, ChecksToItsKnownDiagnostics) {
  const std::string Text = ReadFixture("default-text.j");
  // Guards the fixture itself. A copy whose CR LF ends were turned into LF would be shorter, and
  // the test stops here instead of failing later on positions.
  ASSERT_EQ(Text.size(), 410u);

  WithCheckedScript(Text, [](TDocumentInfo* Root, TDocument*) {
    EXPECT_EQ(Diagnostics(Root),
              (std::vector<Diag>{
                  {eiUndeclaredIdentifier, 2, 19, 6, "Undeclared identifier 'widget'"},
                  {eiUndeclaredIdentifier, 4, 37, 6, "Undeclared identifier 'widget'"},
                  {eiUndeclaredIdentifier, 5, 9, 9, "Undeclared identifier 'Testing_B'"},
                  {eiInvalidChars, 8, 1, 2, "Invalid characters '##'"},
                  {eiUndeclaredIdentifier, 10, 37, 6, "Undeclared identifier 'widget'"},
                  {eiInvalidHex, 13, 12, 1, "Invalid hex number"},
                  {eiInvalidChars, 13, 13, 2, "Invalid characters '~\xA8'"},
                  {eiConstantNeedInit, 15, 22, 4, "Constant variable 'Test' needs initialization"},
                  {eiRedeclared, 20, 11, 4, "'Test' has already been declared as a variable"},
                  {eiUndeclaredIdentifier, 22, 5, 6, "Undeclared identifier 'widget'"},
                  {eiChildErrors, 18, 5, 16, "Some command has errors"},
              }));

    // The child's fixed text is read as global declarations.
    ASSERT_NE(Root->Children, nullptr);
    // Children are linked through Next, so this proves that the script opens exactly one.
    EXPECT_EQ(Root->Children->Next, nullptr);
    // Positions here count from the start of the child's own text: "Hello" takes columns 1 to 5,
    // so the comma is at 1 + 5 = 6.
    EXPECT_EQ(Diagnostics(Root->Children),
              (std::vector<Diag>{
                  {eiUndeclaredIdentifier, 1, 1, 5, "Undeclared identifier 'Hello'"},
                  {eiExpectedToken, 1, 6, 1, "Expected 'identifier', but found 'comma'"},
                  {eiUndeclaredIdentifier, 3, 1, 4, "Undeclared identifier 'This'"},
                  {eiExpectedToken, 3, 9, 1, "Expected 'newline', but found 'a' (identifier)"},
                  {eiExpectedToken, 3, 17, 5, "Expected 'newline', but found 'child' (identifier)"},
                  {eiExpectedToken, 3, 28, 6, "Expected 'newline', but found 'errors' (identifier)"},
                  {eiExpectedToken, 3, 34, 1, "Expected 'identifier', but found 'floating point'"},
                  {eiUndeclaredIdentifier, 4, 1, 3, "Undeclared identifier 'You'"},
                  {eiExpectedToken, 4, 11, 4, "Expected 'newline', but found 'this' (identifier)"},
                  {eiExpectedToken, 4, 19, 4, "Expected 'newline', but found 'line' (identifier)"},
                  {eiExpectedToken, 4, 24, 2, "Expected 'identifier', but found '17' (number)"},
                  {eiExpectedIdentifier, 4, 27, 2, "Expected 'type', but found 'on' (variable)"},
                  {eiRedeclared, 4, 30, 4, "'Test' has already been declared as a variable"},
                  {eiExpectedToken, 4, 34, 1, "Expected 'newline', but found 'floating point'"},
              }));
  });
}

}  // namespace
}  // namespace torvane::test
