#include "VJassScanner.h"

#include "Preprocessor.h"
#include "ScannerHandlers.h"
#include "WordScan.h"

namespace torvane {

namespace {

TPreprocessor* Directives = nullptr;
TCharHandler JassSlash = nullptr;
TCharHandler JassDot = nullptr;

void Enter(TDocumentInfo* Child) {
  Cursor = Child->Input;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = Child->Input;
  CurrentDocumentInfo = Child;
  CurrentToken.Document = Child;
}

// The directive whose "//!" is at CurrentToken.Start; Cursor is past "//".
void Directive() {
  TVJassText* Text = CurrentDocumentInfo->VJass;
  TDirective* D = Text ? Text->DirectiveAt(CurrentToken.Start) : nullptr;
  if (D) {
    switch (D->Kind) {
      case drBlock:
      case drTextMacro:
        Cursor = D->Resume;
        CurrentToken.Line = D->ResumeLine;
        CurrentToken.LineStart = D->ResumeLineStart;
        return;
      case drRun:
        if (TDocumentInfo* Child = Directives->Expand(CurrentDocumentInfo, *D)) return Enter(Child);
        break;
      case drImport:
        if (D->Child) return Enter(D->Child);
        break;
      case drLine:
        break;
    }
  }
  while (!IsLineEnd(*Cursor)) ++Cursor;
}

// Cursor on the "*" of "/*". Line breaks inside are counted and make no token.
void DelimitedComment() {
  TRangeInfo Opening;
  Opening.Start = Cursor - 1;
  Opening.Stop = Cursor + 1;
  Opening.Document = CurrentDocumentInfo;
  Opening.Line = CurrentToken.Line;
  Opening.LineStart = CurrentToken.LineStart;
  ++Cursor;
  for (int Depth = 1; Depth > 0;) {
    const char C = *Cursor;
    if (C == '\0') {
      TErrorInfo* Error = TErrorInfo::Create(eiUnterminatedComment, Opening);
      const char Message[] = "The comment was not terminated";
      Error->Info = StrNew(Message, Message + sizeof Message - 1);
      Error->Report();
      return;
    }
    if (C == '/' && Cursor[1] == '*') {
      ++Depth;
      Cursor += 2;
    } else if (C == '*' && Cursor[1] == '/') {
      --Depth;
      Cursor += 2;
    } else if (C == '\n' || C == '\r') {
      if (C == '\r' && Cursor[1] == '\n') ++Cursor;
      ++Cursor;
      ++CurrentToken.Line;
      CurrentToken.LineStart = Cursor;
    } else {
      ++Cursor;
    }
  }
}

bool SlashProc() {
  ++Cursor;
  if (*Cursor == '*') {
    DelimitedComment();
    return false;
  }
  if (*Cursor != '/') {
    CurrentToken.Token = ttDiv;
    CurrentToken.Stop = Cursor;
    return true;
  }
  ++Cursor;
  if (Cursor[0] == '!' && (CurrentToken.Token == ttLine || CurrentToken.Token == ttNone) &&
      IsWhite(Cursor[1])) {
    Directive();
    return false;
  }
  Cursor = SkipCommentText(Cursor);
  while (!IsLineEnd(*Cursor)) ++Cursor;
  return false;
}

bool DotProc() {
  if (IsDigit(Cursor[1])) return RealProc();
  ++Cursor;
  CurrentToken.Token = ttDot;
  CurrentToken.Stop = Cursor;
  return true;
}

}  // namespace

void BeginVJassScan(TPreprocessor* Preprocessor) {
  Directives = Preprocessor;
  JassSlash = CharHandlers[uint8_t('/')];
  JassDot = CharHandlers[uint8_t('.')];
  CharHandlers[uint8_t('/')] = SlashProc;
  CharHandlers[uint8_t('.')] = DotProc;
}

void EndVJassScan() {
  CharHandlers[uint8_t('/')] = JassSlash;
  CharHandlers[uint8_t('.')] = JassDot;
  Directives = nullptr;
}

}  // namespace torvane
