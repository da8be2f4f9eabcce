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

// The first two words of the line that starts at Start.
std::pair<std::string_view, std::string_view> LeadingWords(std::string_view Text, uint32_t Start) {
  std::string_view Words[2];
  uint32_t I = Start;
  for (std::string_view& Word : Words) {
    while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t')) ++I;
    uint32_t From = I;
    while (I < Text.size() && IsWordChar(Text[I])) ++I;
    Word = Text.substr(From, I - From);
  }
  return {Words[0], Words[1]};
}

// The block the line that starts at Start lies in, from the nearest line
// above that opens or closes one.
TBlockKind BlockAt(std::string_view Text, uint32_t Start) {
  while (Start > 0) {
    uint32_t End = Start - 1;
    if (Text[End] == '\n' && End > 0 && Text[End - 1] == '\r') --End;
    Start = LineStartOf(Text, End);
    auto [First, Second] = LeadingWords(Text, Start);
    if (First == "function" || (First == "constant" && Second == "function")) return bkFunction;
    if (First == "globals") return bkGlobals;
    if (First == "endfunction" || First == "endglobals") return bkTop;
  }
  return bkTop;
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
  };
  std::vector<TFrame> Frames;
  for (size_t I = 0; I < T.size(); ++I) {
    if (Is(I, "(")) {
      bool Call = I > 0 && T[I - 1].Word && !IsKeyword(WordAt(I - 1));
      Frames.push_back({Call, false, I - (I > 0), 0});
    } else if (Is(I, "[")) {
      Frames.push_back({false, true, 0, 0});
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

  if (Previous == "call") {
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

std::string ExpectedType(const TIndex& Index, const std::vector<uint32_t>& Visible,
                         const TContext& Context, std::string_view Text, uint32_t Function) {
  if (Context.Kind != ckExpression) return "";
  if (!Context.ExpectedType.empty()) return Context.ExpectedType;
  auto Name = [&](TSpan Span) { return Text.substr(Span.Start, Span.Stop - Span.Start); };
  if (Context.InCall) {
    const uint32_t Callee = FindVisible(Index, Visible, Name(Context.Callee));
    if (Callee == NoDeclaration) return "";
    const TIndexedDeclaration& D = Index.Declaration(Callee);
    if ((D.Kind != dkFunction && D.Kind != dkNative) || Context.Argument >= D.Parameters) return "";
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
    const bool Function = D.Kind == dkFunction || D.Kind == dkNative;
    const bool Variable = D.Kind == dkGlobal || D.Kind == dkLocal || D.Kind == dkParameter;
    bool Fits = false;
    switch (Context.Kind) {
      case ckCall: case ckFunctionReference: Fits = Function; break;
      case ckAssign: Fits = Variable; break;
      case ckType: Fits = D.Kind == dkType; break;
      case ckLineStart: Fits = Context.Block == bkGlobals && D.Kind == dkType; break;
      case ckExpression: Fits = D.Kind != dkType; break;
      case ckNothing: break;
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

}  // namespace

TCompletions CompletionsAt(const TIndex& Index, uint32_t Text, std::string_view Current, uint32_t Offset,
                           uint32_t Checked) {
  TCompletions Found;
  Found.Context = ContextAt(Current, Offset);
  const TContext& Context = Found.Context;
  const std::string_view Word = Current.substr(Context.Word.Start, Context.Word.Stop - Context.Word.Start);
  const std::vector<uint32_t> Visible = Index.VisibleAt(Text, Checked);
  const std::string Expected = ExpectedType(Index, Visible, Context, Current, Index.FunctionAt(Text, Checked));
  std::vector<TCandidate> All = Declarations(Index, Visible, Context, Expected);
  for (const TCandidate& K : Keywords(Context)) All.push_back(K);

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
