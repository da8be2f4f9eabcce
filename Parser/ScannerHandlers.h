// Character handlers: entered through CharHandlers with Cursor on their byte.
// Each returns true after producing a token, false to let Next scan on.
#pragma once

namespace torvane {

bool NullProc();
bool LineFeedProc();
bool CarrigeReturnProc();
bool WhiteProc();
bool UnknownProc();
bool EqualProc();
bool ExclamationProc();
bool LessProc();
bool GreaterProc();
bool CommaProc();
bool ParentOpenProc();
bool ParentCloseProc();
bool SquareOpenProc();
bool SquareCloseProc();
bool AddProc();
bool SubProc();
bool MulProc();

// Literals.
bool NumProc();
bool ZeroProc();
bool RealProc();
bool HexProc();
bool RawIdProc();
bool StringProc();

}  // namespace torvane
