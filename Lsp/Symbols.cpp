// textDocument/documentSymbol and workspace/symbol.
#include <algorithm>
#include <set>

#include "Describe.h"
#include "IndexedProgram.h"
#include "JsonText.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

enum TSymbolKind {
  skFile = 1, skModule = 2, skNamespace = 3, skPackage = 4, skClass = 5, skMethod = 6, skField = 8,
  skInterface = 11, skFunction = 12, skVariable = 13, skConstant = 14, skKey = 20, skStruct = 23,
};

int SymbolKind(TDeclarationKind Kind) {
  switch (Kind) {
    case dkType: return skClass;
    case dkNative: case dkFunction: return skFunction;
    case dkConstant: return skConstant;
    case dkLibrary: return skPackage;
    case dkScope: return skNamespace;
    case dkStruct: return skStruct;
    case dkInterface: case dkFunctionInterface: return skInterface;
    case dkModule: return skModule;
    case dkMethod: return skMethod;
    case dkMember: return skField;
    case dkMacro: return skFunction;
    case dkFile: return skFile;
    case dkKeyword: return skKey;
    default: return skVariable;
  }
}

bool IsGlobal(const TIndexedDeclaration& D) { return D.Kind != dkParameter && D.Kind != dkLocal; }

// What an outline shows beside a name, as a JSON string: "takes ...
// returns ..." of a function, "extends ..." of a type, the type of a
// variable and a constant's value.
void AppendDetail(std::string& Out, const TIndex& Index, uint32_t Id) {
  const TIndexedDeclaration& D = Index.Declaration(Id);
  std::string Detail;
  switch (D.Kind) {
    case dkNative:
    case dkFunction:
      Detail = "takes ";
      if (!D.Parameters) Detail += "nothing";
      for (uint32_t I = 1; I <= D.Parameters; ++I) {
        const TIndexedDeclaration& P = Index.Declaration(Id + I);
        Detail.append(I > 1 ? ", " : "").append(P.Type).append(" ").append(P.Name);
      }
      Detail.append(" returns ").append(D.Type);
      break;
    case dkType:
      Detail.append("extends ").append(D.Type);
      break;
    case dkConstant:
      Detail.append(D.Type).append(" = ").append(D.Value);
      break;
    case dkMethod:
      Detail = "takes ";
      if (!D.Parameters) Detail += "nothing";
      for (uint32_t P : Index.ParametersOf(Id)) {
        const TIndexedDeclaration& Parameter = Index.Declaration(P);
        Detail.append(P > Id + 1 ? ", " : "").append(Parameter.Type).append(" ").append(Parameter.Name);
      }
      Detail.append(" returns ").append(D.Type);
      break;
    case dkLibrary: case dkScope: case dkStruct: case dkInterface: case dkModule: case dkMacro:
    case dkFunctionInterface: case dkKeyword: case dkFile: {
      // What its heading says after the name: "requires Vectors", "extends Shape".
      const size_t At = D.Written.find(" " + D.Name);
      if (At != std::string::npos && At + 1 + D.Name.size() < D.Written.size())
        Detail = D.Written.substr(At + 2 + D.Name.size());
      break;
    }
    default:
      return AppendString(Out, D.Array ? D.Type + " array" : D.Type);
  }
  AppendString(Out, Detail);
}

// One DocumentSymbol; false when the declaration was changed since the check.
bool AppendSymbol(std::string& Out, const TView& View, uint32_t Id) {
  const TIndexedDeclaration& D = View.Index().Declaration(Id);
  std::optional<TSpan> Whole = View.CurrentSpan(D.Whole);
  std::optional<TSpan> Name = View.CurrentSpan(D.NameSpan);
  if (!Whole || !Name) return false;
  Out += "{\"name\":";
  AppendString(Out, D.Name);
  Out += ",\"detail\":";
  AppendDetail(Out, View.Index(), Id);
  Out += ",\"kind\":";
  AppendNumber(Out, uint64_t(SymbolKind(D.Kind)));
  Out += ",\"range\":";
  AppendRange(Out, View.CurrentPosition(Whole->Start), View.CurrentPosition(Whole->Stop));
  Out += ",\"selectionRange\":";
  AppendRange(Out, View.CurrentPosition(Name->Start), View.CurrentPosition(Name->Stop));
  return true;
}

char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// How well Name matches Query: 0 the same, 1 a prefix, 2 a part, 3 its
// letters in order, regardless of case; -1 no match.
int Match(std::string_view Name, std::string_view Query) {
  std::string LowName(Name.size(), ' '), LowQuery(Query.size(), ' ');
  std::transform(Name.begin(), Name.end(), LowName.begin(), Lower);
  std::transform(Query.begin(), Query.end(), LowQuery.begin(), Lower);
  if (LowName == LowQuery) return 0;
  size_t At = LowName.find(LowQuery);
  if (At == 0) return 1;
  if (At != std::string::npos) return 2;
  size_t I = 0;
  for (char C : LowName)
    if (I < LowQuery.size() && C == LowQuery[I]) ++I;
  return I == LowQuery.size() ? 3 : -1;
}

constexpr size_t MostSymbols = 1000;

// A vJass file's outline, as the library makes it.
void AppendOutline(std::string& Out, const TView& View, const std::vector<TSymbol>& Symbols) {
  Out += '[';
  bool First = true;
  for (const TSymbol& Symbol : Symbols) {
    const size_t Mark = Out.size();
    if (!First) Out += ',';
    if (!AppendSymbol(Out, View, Symbol.Declaration)) {
      Out.resize(Mark);
      continue;
    }
    First = false;
    if (!Symbol.Children.empty()) {
      Out += ",\"children\":";
      AppendOutline(Out, View, Symbol.Children);
    }
    Out += '}';
  }
  Out += ']';
}

}  // namespace

std::string DocumentSymbols(const TView& View) {
  const TIndex& Index = View.Index();
  const TIndexedText& Own = Index.Text(View.OwnText());
  if (Own.VJass) {
    std::string Out;
    AppendOutline(Out, View, torvane::DocumentSymbols(Index, View.OwnText()));
    return Out;
  }
  std::string Out;
  // About this many bytes a symbol, with its ranges.
  Out.reserve(size_t(Own.EndDeclaration - Own.FirstDeclaration) * 200);
  Out += '[';
  bool First = true;
  for (uint32_t Id = Own.FirstDeclaration; Id < Own.EndDeclaration; ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (!IsGlobal(D)) continue;
    const size_t Mark = Out.size();
    if (!First) Out += ',';
    if (!AppendSymbol(Out, View, Id)) {
      Out.resize(Mark);
      continue;
    }
    First = false;
    if (D.Kind == dkFunction || D.Kind == dkNative) {
      Out += ",\"children\":[";
      bool FirstChild = true;
      for (uint32_t Child = Id + 1; Child < Own.EndDeclaration && Index.Declaration(Child).Function == Id;
           ++Child) {
        const size_t ChildMark = Out.size();
        if (!FirstChild) Out += ',';
        if (!AppendSymbol(Out, View, Child)) {
          Out.resize(ChildMark);
          continue;
        }
        Out += '}';
        FirstChild = false;
      }
      Out += ']';
    }
    Out += '}';
  }
  Out += ']';
  return Out;
}

json WorkspaceSymbols(const std::vector<TView>& Views, const json& Params) {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  const json& Query = Params.at("query");
  if (!Query.is_string()) throw std::invalid_argument("query is not a string");
  const std::string Wanted = Query.get<std::string>();
  struct TFound {
    int Quality;
    bool Local;
    const TView* View;
    uint32_t Id;
  };
  std::vector<TFound> Found;
  std::set<const TStandardAnalysis*> Seen;
  // The documents of a vJass program share its index, which holds every file.
  std::set<const TIndex*> Indexed;
  for (const TView& View : Views) {
    const TIndex& Index = View.Index();
    if (!Indexed.insert(&Index).second) continue;
    // The standard files' declarations once, with the first view that has them.
    const bool Standard = Seen.insert(View.Analysis().Standard.get()).second;
    for (uint32_t Id = Standard ? 0 : Index.FirstDeclaration(); Id < Index.EndDeclaration(); ++Id) {
      const TIndexedDeclaration& D = Index.Declaration(Id);
      if (D.Has(dfImplicit) || D.Kind == dkFile) continue;
      int Quality = Match(D.Name, Wanted);
      if (Quality >= 0) Found.push_back({Quality, !IsGlobal(D), &View, Id});
    }
  }
  std::stable_sort(Found.begin(), Found.end(), [](const TFound& A, const TFound& B) {
    return std::tie(A.Quality, A.Local) < std::tie(B.Quality, B.Local);
  });
  if (Found.size() > MostSymbols) Found.resize(MostSymbols);
  json Result = json::array();
  for (const TFound& F : Found) {
    const TIndexedDeclaration& D = F.View->Index().Declaration(F.Id);
    std::optional<json> Where = F.View->Location(D.Text, D.NameSpan);
    if (!Where) continue;
    json Symbol = {{"name", D.Name}, {"kind", SymbolKind(D.Kind)}, {"location", std::move(*Where)}};
    const uint32_t Container = D.Function != NoDeclaration ? D.Function : D.Container;
    if (Container != NoDeclaration) Symbol["containerName"] = F.View->Index().Declaration(Container).Name;
    Result.push_back(std::move(Symbol));
  }
  return Result;
}

}  // namespace torvane::lsp
