#include "Completion.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "Describe.h"

namespace torvane {

namespace {

bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }
bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

constexpr std::array<std::string_view, 32> AllKeywords = {
    "globals", "endglobals", "function", "endfunction", "null",   "true",   "false",
    "takes",   "returns",    "nothing",  "constant",    "native", "type",   "extends",
    "array",   "set",        "call",     "and",         "not",    "or",     "return",
    "local",   "if",         "endif",    "then",        "else",   "elseif", "loop",
    "endloop", "exitwhen",   "debug",    "code"};
// The built-in types, those most declared first.
constexpr std::array<std::string_view, 6> BuiltinTypes = {"integer", "real", "string",
                                                          "boolean", "code", "handle"};

bool IsKeyword(std::string_view Word) {
  return std::find(AllKeywords.begin(), AllKeywords.end(), Word) != AllKeywords.end() &&
         Word != "code";
}

// A token of the line before the caret: a word, a literal or an operator.
struct TToken {
  uint32_t Start, Stop;
  bool Word;  // a name or keyword
};

struct TLine {
  std::vector<TToken> Tokens;
  bool Open = false;  // the caret is inside a string, raw id or comment
};

TLine Tokenize(std::string_view Text, uint32_t From, uint32_t To) {
  TLine Line;
  for (uint32_t I = From; I < To;) {
    const char C = Text[I];
    if (C == ' ' || C == '\t') {
      ++I;
    } else if (C == '/' && I + 1 < To && Text[I + 1] == '/') {
      Line.Open = true;
      return Line;
    } else if (C == '"' || C == '\'') {
      uint32_t Start = I++;
      while (I < To && Text[I] != C) I += Text[I] == '\\' && C == '"' ? 2 : 1;
      if (I >= To) {
        Line.Open = true;
        return Line;
      }
      Line.Tokens.push_back({Start, ++I, false});
    } else if (IsWordChar(C)) {
      uint32_t Start = I;
      while (I < To && (IsWordChar(Text[I]) || (IsDigit(Text[Start]) && Text[I] == '.'))) ++I;
      Line.Tokens.push_back({Start, I, !IsDigit(Text[Start])});
    } else {
      uint32_t Start = I++;
      if (I < To && Text[I] == '=' && (C == '=' || C == '!' || C == '<' || C == '>')) ++I;
      Line.Tokens.push_back({Start, I, false});
    }
  }
  return Line;
}

uint32_t LineStartOf(std::string_view Text, uint32_t Offset) {
  while (Offset > 0 && !IsLineEnd(Text[Offset - 1])) --Offset;
  return Offset;
}

// The first words of the line that starts at Start, up to Most of them.
std::vector<std::string_view> LeadingWords(std::string_view Text, uint32_t Start, size_t Most) {
  std::vector<std::string_view> Words;
  uint32_t I = Start;
  while (Words.size() < Most) {
    while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t')) ++I;
    uint32_t From = I;
    while (I < Text.size() && IsWordChar(Text[I])) ++I;
    if (I == From) break;
    Words.push_back(Text.substr(From, I - From));
  }
  return Words;
}

bool IsModifier(std::string_view Word) {
  return Word == "constant" || Word == "private" || Word == "public" || Word == "static" || Word == "stub";
}

// The block the line that starts at Start lies in, from the nearest line
// above that opens or closes one. A vJass struct's or module's body is
// like a globals block: declarations begin with types.
TBlockKind BlockAt(std::string_view Text, uint32_t Start) {
  while (Start > 0) {
    uint32_t End = Start - 1;
    if (Text[End] == '\n' && End > 0 && Text[End - 1] == '\r') --End;
    Start = LineStartOf(Text, End);
    const std::vector<std::string_view> Words = LeadingWords(Text, Start, 4);
    size_t Head = 0;
    while (Head + 1 < Words.size() && IsModifier(Words[Head])) ++Head;
    const std::string_view First = Head < Words.size() ? Words[Head] : std::string_view();
    if (First == "function" || First == "method") return bkFunction;
    if (First == "globals" || First == "struct" || First == "module" || First == "interface") return bkGlobals;
    if (First == "endfunction" || First == "endglobals" || First == "library" || First == "library_once" ||
        First == "scope" || First == "endlibrary" || First == "endscope" || First == "endstruct" ||
        First == "endmodule" || First == "endinterface")
      return bkTop;
    if (First == "endmethod") return bkGlobals;
  }
  return bkTop;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The chain of names, calls and indexes right before the token Dot ("a.b[i].c()"
// before the last "."), as a span of the text; an empty span at Dot when no
// value stands there.
TSpan ChainBefore(std::string_view Text, const std::vector<TToken>& T, size_t Dot) {
  auto Is = [&](size_t I, std::string_view What) { return Text.substr(T[I].Start, T[I].Stop - T[I].Start) == What; };
  size_t First = Dot;
  while (First > 0) {
    size_t K = First - 1;
    // A call's or index's group: back to its opening parenthesis or bracket.
    if (Is(K, ")") || Is(K, "]")) {
      int Depth = 0;
      size_t Open = K;
      for (;; --Open) {
        if (Is(Open, ")") || Is(Open, "]")) ++Depth;
        if (Is(Open, "(") || Is(Open, "[")) --Depth;
        if (Depth == 0 || Open == 0) break;
      }
      if (Depth != 0 || Open == 0) break;
      K = Open - 1;
    }
    if (!T[K].Word || IsKeyword(Text.substr(T[K].Start, T[K].Stop - T[K].Start))) break;
    First = K;
    if (First > 0 && Is(First - 1, ".")) {
      --First;
      continue;
    }
    break;
  }
  if (First == Dot) return {T[Dot].Start, T[Dot].Start};
  return {T[First].Start, T[Dot - 1].Stop};
}

}  // namespace

bool MatchesWord(std::string_view Name, std::string_view Word) {
  if (Word.empty()) return true;
  if (Name.empty() || Lower(Name[0]) != Lower(Word[0])) return false;
  size_t I = 1;
  for (size_t N = 1; N < Name.size() && I < Word.size(); ++N)
    if (Lower(Name[N]) == Lower(Word[I])) ++I;
  return I == Word.size();
}

TContext ContextAt(std::string_view Text, uint32_t Offset) {
  TContext Context;
  Offset = std::min<uint32_t>(Offset, uint32_t(Text.size()));
  const uint32_t Start = LineStartOf(Text, Offset);
  uint32_t WordStart = Offset;
  while (WordStart > Start && IsWordChar(Text[WordStart - 1])) --WordStart;
  Context.Block = BlockAt(Text, Start);
  {
    // "//! runtextmacro [optional] NAME"
    uint32_t I = Start;
    while (I < WordStart && IsBlank(Text[I])) ++I;
    if (Text.substr(I, 3) == "//!") {
      std::vector<std::string_view> Words;
      for (uint32_t J = I + 3; J < WordStart;) {
        if (IsBlank(Text[J])) {
          ++J;
          continue;
        }
        const uint32_t From = J;
        while (J < WordStart && !IsBlank(Text[J])) ++J;
        Words.push_back(Text.substr(From, J - From));
      }
      if (!Words.empty() && Words[0] == "runtextmacro" && (Words.size() == 1 || (Words.size() == 2 && Words[1] == "optional")) &&
          IsBlank(Text[WordStart - 1])) {
        Context.Kind = ckMacro;
        Context.Word = {WordStart, Offset};
        return Context;
      }
    }
  }
  TLine Line = Tokenize(Text, Start, WordStart);
  if (Line.Open || (WordStart < Offset && IsDigit(Text[WordStart]))) return Context;
  Context.Word = {WordStart, Offset};
  auto Is = [&](size_t I, std::string_view What) {
    const TToken& T = Line.Tokens[I];
    return Text.substr(T.Start, T.Stop - T.Start) == What;
  };
  auto WordAt = [&](size_t I) {
    const TToken& T = Line.Tokens[I];
    return Text.substr(T.Start, T.Stop - T.Start);
  };
  const std::vector<TToken>& T = Line.Tokens;
  if (T.empty()) {
    Context.Kind = ckLineStart;
    return Context;
  }

  // The innermost open parenthesis or bracket, and the commas inside it.
  struct TFrame {
    bool Call;
    bool Index;  // a bracket
    size_t Callee;
    uint32_t Commas;
    bool Member;  // the callee follows a "."
  };
  std::vector<TFrame> Frames;
  for (size_t I = 0; I < T.size(); ++I) {
    if (Is(I, "(")) {
      bool Call = I > 0 && T[I - 1].Word && !IsKeyword(WordAt(I - 1));
      Frames.push_back({Call, false, I - (I > 0), 0, Call && I > 1 && Is(I - 2, ".")});
    } else if (Is(I, "[")) {
      Frames.push_back({false, true, 0, 0, false});
    } else if ((Is(I, ")") || Is(I, "]")) && !Frames.empty()) {
      Frames.pop_back();
    } else if (Is(I, ",") && !Frames.empty()) {
      ++Frames.back().Commas;
    }
  }

  const size_t P = T.size() - 1;
  const std::string_view Previous = WordAt(P);
  const bool PreviousIsName = T[P].Word && !IsKeyword(Previous);
  const bool InTakes = std::any_of(T.begin(), T.end(), [&](const TToken& K) {
    return Text.substr(K.Start, K.Stop - K.Start) == "takes";
  }) && std::none_of(T.begin(), T.end(), [&](const TToken& K) {
    return Text.substr(K.Start, K.Stop - K.Start) == "returns";
  });

  const bool Requires = std::any_of(T.begin(), T.end(), [&](const TToken& K) {
    const std::string_view W = Text.substr(K.Start, K.Stop - K.Start);
    return W == "requires" || W == "needs" || W == "uses";
  });
  if (Is(P, ".")) {
    Context.Kind = ckMember;
    Context.Receiver = ChainBefore(Text, T, P);
    return Context;
  } else if ((Is(0, "library") || Is(0, "library_once")) && Requires &&
             (Previous == "requires" || Previous == "needs" || Previous == "uses" || Previous == "optional" ||
              Previous == ",")) {
    Context.Kind = ckLibrary;
    return Context;
  } else if (Previous == "implement" || (Previous == "optional" && P > 0 && Is(P - 1, "implement"))) {
    Context.Kind = ckModule;
    return Context;
  } else if (Previous == "call") {
    Context.Kind = ckCall;
  } else if (Previous == "set") {
    Context.Kind = ckAssign;
  } else if (Previous == "takes" || Previous == "returns") {
    Context.Kind = ckType;
    Context.NothingFits = true;
  } else if (Previous == "local" || Previous == "extends" || (Previous == "," && InTakes)) {
    Context.Kind = ckType;
  } else if (Previous == "constant") {
    Context.Kind = Context.Block == bkTop ? ckLineStart : ckType;
  } else if (Previous == "function") {
    const bool Declaring = P == 0 || (P == 1 && Is(0, "constant"));
    Context.Kind = Declaring ? ckNothing : ckFunctionReference;
  } else if (Previous == "array" || Previous == "native" || Previous == "type") {
    Context.Kind = ckNothing;
  } else if (PreviousIsName) {
    Context.Kind = ckNothing;  // a value or a type was written: a name or an operator follows
  } else if (T[P].Word || Is(P, "=") || Is(P, "==") || Is(P, "!=") || Is(P, "<") ||
             Is(P, "<=") || Is(P, ">") || Is(P, ">=") || Is(P, "+") || Is(P, "-") ||
             Is(P, "*") || Is(P, "/") || Is(P, "(") || Is(P, ",") || Is(P, "[")) {
    // The keywords left here are those that a value may follow.
    if (T[P].Word && Previous != "return" && Previous != "if" && Previous != "elseif" &&
        Previous != "exitwhen" && Previous != "not" && Previous != "and" && Previous != "or")
      return Context;
    Context.Kind = ckExpression;
  }
  if (!Frames.empty() && Frames.back().Call) {
    const TFrame& Frame = Frames.back();
    Context.InCall = true;
    Context.Callee = {T[Frame.Callee].Start, T[Frame.Callee].Stop};
    Context.Argument = Frame.Commas;
    if (Frame.Member) {
      Context.MemberCallee = true;
      Context.CalleeReceiver = ChainBefore(Text, T, Frame.Callee - 1);
    }
  }
  if (Context.Kind != ckExpression) return Context;
  if (Context.InCall) {
    // The callee's parameter, which the caller looks up.
  } else if (!Frames.empty() && Frames.back().Index) {
    Context.ExpectedType = "integer";
  } else if (Previous == "if" || Previous == "elseif" || Previous == "exitwhen" ||
             Previous == "not" || Previous == "and" || Previous == "or") {
    Context.ExpectedType = "boolean";
  } else if (Previous == "return") {
    Context.Returned = true;
  } else if (Is(P, "=") && Frames.empty()) {
    // "set NAME [...] =", "local TYPE [array] NAME =", "[constant] TYPE [array] NAME =".
    size_t First = 0;
    if (Is(0, "debug")) ++First;
    if (First < P && Is(First, "set") && First + 1 < P) {
      Context.Target = {T[First + 1].Start, T[First + 1].Stop};
    } else {
      if (First < P && Is(First, "constant")) ++First;
      if (First < P && Is(First, "local")) ++First;
      if (First + 1 < P && T[First].Word) Context.ExpectedType = std::string(WordAt(First));
    }
  }
  return Context;
}

uint32_t FindVisible(const TIndex& Index, const std::vector<uint32_t>& Visible, std::string_view Name) {
  for (uint32_t Id : Visible)
    if (Index.Declaration(Id).Name == Name) return Id;
  return NoDeclaration;
}

namespace {

bool IsStructKind(TDeclarationKind Kind) { return Kind == dkStruct || Kind == dkInterface || Kind == dkModule; }
bool IsCallable(TDeclarationKind Kind) { return Kind == dkFunction || Kind == dkNative || Kind == dkMethod; }

// The struct or module whose code holds Checked in Text, or NoDeclaration.
uint32_t StructAround(const TIndex& Index, uint32_t Text, uint32_t Checked) {
  const uint32_t Function = Index.FunctionAt(Text, Checked);
  if (Function != NoDeclaration) {
    for (uint32_t Up = Index.Declaration(Function).Container; Up != NoDeclaration; Up = Index.Declaration(Up).Container)
      if (IsStructKind(Index.Declaration(Up).Kind)) return Up;
    return NoDeclaration;
  }
  const TIndexedText& T = Index.Text(Text);
  uint32_t Inner = NoDeclaration;
  for (uint32_t Id = T.FirstDeclaration; Id < T.EndDeclaration; ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (!IsStructKind(D.Kind) || Checked <= D.Whole.Start || Checked > D.Whole.Stop) continue;
    if (Inner == NoDeclaration || Index.Declaration(Inner).Whole.Start < D.Whole.Start) Inner = Id;
  }
  return Inner;
}

// What the declaration Id names as a value: a struct itself, a value of a
// struct, or a method not called.
TReceiver ValueOf(const TIndex& Index, uint32_t Id, bool Called) {
  TReceiver R;
  if (Id == NoDeclaration) return R;
  const TIndexedDeclaration& D = Index.Declaration(Id);
  if (IsStructKind(D.Kind)) {
    R.Struct = Id;
    R.Static = true;
  } else if (IsCallable(D.Kind) && !Called) {
    R.Method = Id;
  } else if (D.TypeOf != NoDeclaration && Index.Declaration(D.TypeOf).Kind == dkFunctionInterface) {
    R.Method = D.TypeOf;  // a value of a function interface: its evaluate and execute
  } else if (D.TypeOf != NoDeclaration && IsStructKind(Index.Declaration(D.TypeOf).Kind)) {
    R.Struct = D.TypeOf;
  }
  return R;
}

void AddMembers(const TIndex& Index, uint32_t Struct, std::vector<uint32_t>& Found,
                std::vector<std::string_view>& Names, std::vector<uint32_t>& Seen) {
  std::vector<uint32_t> Delegates;
  for (uint32_t S = Struct; S != NoDeclaration && std::find(Seen.begin(), Seen.end(), S) == Seen.end();) {
    Seen.push_back(S);
    for (uint32_t Member : Index.MembersOf(S)) {
      const TIndexedDeclaration& D = Index.Declaration(Member);
      if (D.Has(dfDelegate) && D.TypeOf != NoDeclaration) Delegates.push_back(D.TypeOf);
      if (std::find(Names.begin(), Names.end(), D.Name) != Names.end()) continue;
      Names.push_back(D.Name);
      Found.push_back(Member);
    }
    const TIndexedDeclaration& D = Index.Declaration(S);
    S = D.Kind == dkStruct ? D.TypeOf : NoDeclaration;
  }
  for (uint32_t Delegate : Delegates) AddMembers(Index, Delegate, Found, Names, Seen);
}

}  // namespace

std::vector<uint32_t> MembersThrough(const TIndex& Index, uint32_t Struct) {
  std::vector<uint32_t> Found, Seen;
  std::vector<std::string_view> Names;
  if (Struct != NoDeclaration) AddMembers(Index, Struct, Found, Names, Seen);
  return Found;
}

uint32_t MemberNamed(const TIndex& Index, uint32_t Struct, std::string_view Name) {
  for (uint32_t Member : MembersThrough(Index, Struct))
    if (Index.Declaration(Member).Name == Name) return Member;
  return NoDeclaration;
}

TReceiver ReceiverAt(const TIndex& Index, uint32_t Text, std::string_view Current, TSpan Expression,
                     uint32_t Checked) {
  // The names of the chain, each with whether it is called.
  std::vector<std::pair<std::string_view, bool>> Chain(1, {std::string_view(), false});
  int Depth = 0;
  const uint32_t Stop = std::min<uint32_t>(Expression.Stop, uint32_t(Current.size()));
  for (uint32_t I = Expression.Start; I < Stop; ++I) {
    const char C = Current[I];
    if (C == '(' || C == '[') {
      if (Depth++ == 0 && C == '(') Chain.back().second = true;
    } else if (C == ')' || C == ']') {
      --Depth;
    } else if (Depth == 0 && C == '.') {
      Chain.push_back({std::string_view(), false});
    } else if (Depth == 0 && IsWordChar(C) && Chain.back().first.empty()) {
      uint32_t End = I;
      while (End < Stop && IsWordChar(Current[End])) ++End;
      Chain.back().first = Current.substr(I, End - I);
      I = End - 1;
    }
  }
  TReceiver R;
  const std::string_view First = Chain.front().first;
  const uint32_t Around = StructAround(Index, Text, Checked);
  if (First.empty() || First == "this") {
    R.Struct = Around;
  } else if (First == "thistype") {
    R.Struct = Around;
    R.Static = true;
  } else if (First == "super") {
    R.Struct = Around != NoDeclaration && Index.Declaration(Around).Kind == dkStruct ? Index.Declaration(Around).TypeOf
                                                                                       : NoDeclaration;
  } else {
    R = ValueOf(Index, FindVisible(Index, Index.VisibleAt(Text, Checked), First), Chain.front().second);
  }
  for (size_t I = 1; I < Chain.size(); ++I) {
    if (R.Struct == NoDeclaration) return {};
    R = ValueOf(Index, MemberNamed(Index, R.Struct, Chain[I].first), Chain[I].second);
  }
  return R;
}

uint32_t CalleeAt(const TIndex& Index, uint32_t Text, std::string_view Current, const TContext& Context,
                  uint32_t Checked) {
  if (!Context.InCall) return NoDeclaration;
  const std::string_view Name = Current.substr(Context.Callee.Start, Context.Callee.Stop - Context.Callee.Start);
  if (Context.MemberCallee) {
    const TReceiver R = ReceiverAt(Index, Text, Current, Context.CalleeReceiver, Checked);
    if ((Name == "execute" || Name == "evaluate") && R.Method != NoDeclaration) return R.Method;
    const uint32_t Member = R.Struct == NoDeclaration ? NoDeclaration : MemberNamed(Index, R.Struct, Name);
    return Member != NoDeclaration && IsCallable(Index.Declaration(Member).Kind) ? Member : NoDeclaration;
  }
  const uint32_t Id = FindVisible(Index, Index.VisibleAt(Text, Checked), Name);
  return Id != NoDeclaration && IsCallable(Index.Declaration(Id).Kind) ? Id : NoDeclaration;
}

std::string ExpectedType(const TIndex& Index, const std::vector<uint32_t>& Visible,
                         const TContext& Context, std::string_view Text, uint32_t Function) {
  if (Context.Kind != ckExpression) return "";
  if (!Context.ExpectedType.empty()) return Context.ExpectedType;
  auto Name = [&](TSpan Span) { return Text.substr(Span.Start, Span.Stop - Span.Start); };
  if (Context.InCall) {
    const uint32_t Callee = FindVisible(Index, Visible, Name(Context.Callee));
    if (Callee == NoDeclaration) return "";
    const TIndexedDeclaration& D = Index.Declaration(Callee);
    if ((D.Kind != dkFunction && D.Kind != dkNative && D.Kind != dkMethod) || Context.Argument >= D.Parameters)
      return "";
    return Index.Declaration(Callee + 1 + Context.Argument).Type;
  }
  if (Context.Target.Stop > Context.Target.Start) {
    const uint32_t Target = FindVisible(Index, Visible, Name(Context.Target));
    return Target == NoDeclaration ? "" : Index.Declaration(Target).Type;
  }
  if (Context.Returned && Function != NoDeclaration) {
    const std::string& Returns = Index.Declaration(Function).Type;
    return Returns == "nothing" ? "" : Returns;
  }
  return "";
}

namespace {

// The keywords (and built-in types) that may be written in Context, each with its rank.
std::vector<TCandidate> Keywords(const TContext& Context) {
  std::vector<std::string_view> Words;
  uint8_t Rank = 1;
  switch (Context.Kind) {
    case ckLineStart:
      if (Context.Block == bkFunction)
        Words = {"set", "call", "local", "if", "else", "elseif", "endif", "loop", "endloop",
                 "exitwhen", "return", "debug", "endfunction"};
      else if (Context.Block == bkGlobals)
        Words = {"constant", "endglobals"};
      else
        Words = {"function", "constant", "native", "type", "globals"};
      if (Context.Block == bkGlobals) Words.insert(Words.begin(), BuiltinTypes.begin(), BuiltinTypes.end());
      break;
    case ckType:
      if (Context.NothingFits) Words.push_back("nothing");
      Words.insert(Words.end(), BuiltinTypes.begin(), BuiltinTypes.end());
      break;
    case ckExpression:
      Words = {"true", "false", "null", "not", "function"};
      Rank = 3;
      break;
    default:
      break;
  }
  std::vector<TCandidate> Found;
  for (std::string_view K : Words) Found.push_back({NoDeclaration, K, Rank});
  return Found;
}

// The declarations of Visible that fit Context.
std::vector<TCandidate> Declarations(const TIndex& Index, const std::vector<uint32_t>& Visible,
                                     const TContext& Context, const std::string& Expected) {
  std::vector<TCandidate> Result;
  if (Context.Kind == ckNothing) return Result;
  const TTypeTree Types(Index);
  for (uint32_t Id : Visible) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    const bool Function = IsCallable(D.Kind);
    const bool Variable = D.Kind == dkGlobal || D.Kind == dkLocal || D.Kind == dkParameter || D.Kind == dkMember;
    const bool Type = D.Kind == dkType || D.Kind == dkStruct || D.Kind == dkInterface || D.Kind == dkFunctionInterface;
    bool Fits = false;
    switch (Context.Kind) {
      case ckCall: case ckFunctionReference: Fits = Function; break;
      case ckAssign: Fits = Variable; break;
      case ckType: Fits = Type; break;
      case ckLineStart: Fits = Context.Block == bkGlobals && Type; break;
      case ckExpression: Fits = Function || Variable || D.Kind == dkConstant || D.Kind == dkStruct; break;
      default: break;
    }
    if (!Fits) continue;
    uint8_t Rank = 2;
    if (D.Kind == dkLocal || D.Kind == dkParameter)
      Rank = 0;
    else if (!Expected.empty() && Context.Kind == ckExpression && !D.Type.empty() &&
             Types.Fits(D.Type, Expected))
      Rank = 1;
    else if (Context.Kind == ckFunctionReference && D.Parameters == 0)
      Rank = 1;
    Result.push_back({Id, {}, Rank});
  }
  return Result;
}

// 0: Name starts with Word as typed; 1: regardless of case; 2: it holds
// Word's letters in order only.
int Closeness(std::string_view Name, std::string_view Word) {
  if (Name.substr(0, Word.size()) == Word) return 0;
  if (Name.size() < Word.size()) return 2;
  for (size_t I = 0; I < Word.size(); ++I)
    if (Lower(Name[I]) != Lower(Word[I])) return 2;
  return 1;
}

// The words vJass adds where a line begins, and among values.
constexpr std::string_view VJassTopWords[] = {"library", "library_once", "scope", "struct", "module", "interface",
                                              "private", "public", "endlibrary", "endscope", "requires"};
constexpr std::string_view VJassBodyWords[] = {"method", "static", "private", "public", "readonly", "stub",
                                               "delegate", "operator", "implement", "endstruct", "endmodule"};
constexpr std::string_view VJassValueWords[] = {"this", "thistype", "super"};
constexpr std::string_view MethodWords[] = {"execute", "evaluate"};

std::vector<TCandidate> VJassKeywords(const TContext& Context) {
  std::vector<TCandidate> Found;
  auto Add = [&](auto& Words, uint8_t Rank) {
    for (std::string_view W : Words) Found.push_back({NoDeclaration, W, Rank});
  };
  if (Context.Kind == ckLineStart && Context.Block == bkTop) Add(VJassTopWords, 1);
  if (Context.Kind == ckLineStart && Context.Block == bkGlobals) Add(VJassBodyWords, 1);
  if (Context.Kind == ckLineStart && Context.Block == bkFunction) Found.push_back({NoDeclaration, "endmethod", 1});
  if (Context.Kind == ckExpression || Context.Kind == ckCall || Context.Kind == ckAssign) Add(VJassValueWords, 3);
  if (Context.Kind == ckType) Found.push_back({NoDeclaration, "thistype", 1});
  return Found;
}

// What follows a ".": the members and methods of the receiver's struct that
// it may reach there, instance ones first for an instance.
std::vector<TCandidate> Members(const TIndex& Index, uint32_t Text, std::string_view Current,
                                const TContext& Context, uint32_t Checked) {
  std::vector<TCandidate> Found;
  const TReceiver R = ReceiverAt(Index, Text, Current, Context.Receiver, Checked);
  if (R.Method != NoDeclaration) {
    for (std::string_view W : MethodWords) Found.push_back({NoDeclaration, W, 1});
    return Found;
  }
  if (R.Struct == NoDeclaration) return Found;
  const uint32_t Around = StructAround(Index, Text, Checked);
  for (uint32_t Id : MembersThrough(Index, R.Struct)) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (R.Static && !D.Has(dfStatic)) continue;
    // An operator's setter ("x=") or "[]" is written otherwise.
    if (!std::all_of(D.Name.begin(), D.Name.end(), IsWordChar)) continue;
    if (D.Has(dfPrivate)) {
      // Private to its struct, or to the module whose members the struct implements.
      const uint32_t Owner = D.Container;
      const bool Module = Owner != NoDeclaration && Index.Declaration(Owner).Kind == dkModule;
      if (Around != Owner && !(Module && Around == R.Struct)) continue;
    }
    // The author's own names first: the compiler's (create, destroy, ...) and, for an instance, the statics after.
    Found.push_back({Id, {}, uint8_t(D.Has(dfImplicit) || (!R.Static && D.Has(dfStatic)) ? 2 : 1)});
  }
  return Found;
}

// Every declaration of the index of Kind: libraries, modules, text macros.
std::vector<TCandidate> AllOfKind(const TIndex& Index, TDeclarationKind Kind) {
  std::vector<TCandidate> Found;
  for (uint32_t Id = 0; Id < Index.EndDeclaration(); ++Id)
    if (Index.Declaration(Id).Kind == Kind && !Index.Declaration(Id).Rejected) Found.push_back({Id, {}, 1});
  return Found;
}

}  // namespace

TCompletions CompletionsAt(const TIndex& Index, uint32_t Text, std::string_view Current, uint32_t Offset,
                           uint32_t Checked) {
  TCompletions Found;
  Found.Context = ContextAt(Current, Offset);
  const TContext& Context = Found.Context;
  const std::string_view Word = Current.substr(Context.Word.Start, Context.Word.Stop - Context.Word.Start);
  const bool VJass = Index.Text(Text).VJass;
  std::vector<TCandidate> All;
  if (Context.Kind == ckMember) {
    All = Members(Index, Text, Current, Context, Checked);
  } else if (Context.Kind == ckLibrary || Context.Kind == ckModule || Context.Kind == ckMacro) {
    All = AllOfKind(Index, Context.Kind == ckLibrary ? dkLibrary : Context.Kind == ckModule ? dkModule : dkMacro);
  } else {
    const std::vector<uint32_t> Visible = Index.VisibleAt(Text, Checked);
    std::string Expected = ExpectedType(Index, Visible, Context, Current, Index.FunctionAt(Text, Checked));
    if (Context.MemberCallee && Context.Kind == ckExpression) {
      const uint32_t Callee = CalleeAt(Index, Text, Current, Context, Checked);
      const std::vector<uint32_t> Parameters =
          Callee == NoDeclaration ? std::vector<uint32_t>() : Index.ParametersOf(Callee);
      Expected = Context.Argument < Parameters.size() ? Index.Declaration(Parameters[Context.Argument]).Type : "";
    }
    All = Declarations(Index, Visible, Context, Expected);
    for (const TCandidate& K : Keywords(Context)) All.push_back(K);
    if (VJass)
      for (const TCandidate& K : VJassKeywords(Context)) All.push_back(K);
  }

  struct TKey {
    int Closeness;
    uint8_t Rank;
    bool Standard;  // declared in a text before Text
    size_t Order;
    bool operator<(const TKey& Other) const {
      return std::tie(Closeness, Rank, Standard, Order) <
             std::tie(Other.Closeness, Other.Rank, Other.Standard, Other.Order);
    }
  };
  std::vector<std::pair<TKey, TCandidate>> Keyed;
  for (const TCandidate& C : All) {
    const bool Declared = C.Declaration != NoDeclaration;
    const std::string_view Name = Declared ? std::string_view(Index.Declaration(C.Declaration).Name) : C.Keyword;
    if (!MatchesWord(Name, Word)) continue;
    const bool Standard = Declared && Index.Declaration(C.Declaration).Text < Text;
    Keyed.push_back({{Closeness(Name, Word), C.Rank, Standard, Keyed.size()}, C});
  }
  std::sort(Keyed.begin(), Keyed.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [Key, C] : Keyed) Found.Offered.push_back(C);
  return Found;
}

}  // namespace torvane
