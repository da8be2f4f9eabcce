#include "VJassScanner.h"

#include "Preprocessor.h"
#include "ScannerHandlers.h"
#include "WordScan.h"

namespace torvane {

TORVANE_CHECK_LOCAL TPreprocessor* VJassScanning = nullptr;

namespace {

void Enter(TDocumentInfo* Child) {
  Cursor = Child->Input;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = Child->Input;
  CurrentDocumentInfo = Child;
  CurrentToken.Document = Child;
}

}  // namespace

// The directive whose "//!" is at CurrentToken.Start.
bool VJassDirective() {
  TVJassText* Text = CurrentDocumentInfo->VJass;
  TDirective* D = Text ? Text->DirectiveAt(CurrentToken.Start) : nullptr;
  if (D) {
    switch (D->Kind) {
      case drBlock:
      case drTextMacro:
        Cursor = D->Resume;
        CurrentToken.Line = D->ResumeLine;
        CurrentToken.LineStart = D->ResumeLineStart;
        return false;
      case drRun:
        if (TDocumentInfo* Child = VJassScanning->Expand(CurrentDocumentInfo, *D)) {
          Enter(Child);
          return false;
        }
        break;
      case drImport:
        if (D->Child) {
          Enter(D->Child);
          return false;
        }
        break;
      case drLine:
        break;
    }
  }
  while (!IsLineEnd(*Cursor)) ++Cursor;
  return false;
}

// Line breaks inside are counted and make no token.
bool VJassDelimitedComment() {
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
      return false;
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
      Cursor = SkipDelimitedCommentText(Cursor + 1);
    }
  }
  return false;
}

void EnterInline(TDocumentInfo* Child) {
  Enter(Child);
  CurrentToken.Token = ttLine;
  Next();
}

void BeginVJassScan(TPreprocessor* Preprocessor) { VJassScanning = Preprocessor; }

void EndVJassScan() { VJassScanning = nullptr; }

}  // namespace torvane
