#include "JsonReader.h"

#include <initializer_list>

#include "ScriptText.h"

namespace torvane {

namespace {

// Arrays and objects nested deeper are refused: the reader recurses.
constexpr int MostNesting = 128;

class TJsonParser {
 public:
  TJsonParser(std::string_view Text, TJsonError& Error) : FText(Text), FError(Error) {}

  bool Document(TJsonValue& Value) {
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FAt = 3;
    if (!ParseValue(Value, 0)) return false;
    SkipWhite();
    if (FAt < FText.size()) return Fail("Expected the end of the file after the value, but found " + Found());
    return true;
  }

 private:
  bool Fail(std::string Message, size_t At) {
    FError = {std::move(Message), At};
    return false;
  }
  bool Fail(std::string Message) { return Fail(std::move(Message), FAt); }

  // What stands at the reading place, for a message.
  std::string Found() const {
    if (FAt >= FText.size()) return "the end of the file";
    const char C = FText[FAt];
    if (C == '\n' || C == '\r') return "the end of the line";
    if (static_cast<unsigned char>(C) < 0x20) return "a control character";
    const size_t Length = static_cast<unsigned char>(C) < 0x80 ? 1 : Utf8SequenceLength(FText, FAt);
    std::string Quoted(1, '\'');
    Quoted.append(FText.substr(FAt, Length ? Length : 1));
    Quoted += '\'';
    return Quoted;
  }

  void SkipWhite() {
    while (FAt < FText.size() &&
           (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\n' || FText[FAt] == '\r'))
      ++FAt;
  }

  bool Takes(char C) {
    SkipWhite();
    if (FAt >= FText.size() || FText[FAt] != C) return false;
    ++FAt;
    return true;
  }

  bool ParseValue(TJsonValue& Value, int Depth) {
    SkipWhite();
    Value.Offset = FAt;
    const char C = FAt < FText.size() ? FText[FAt] : '\0';
    if (C == '{' || C == '[') {
      if (Depth >= MostNesting) return Fail("Arrays and objects are nested too deep");
      ++FAt;
      return C == '{' ? ParseObject(Value, Depth + 1) : ParseArray(Value, Depth + 1);
    }
    if (C == '"') {
      Value.Kind = TJsonValue::String;
      return ParseString(Value.Text);
    }
    if (C == '-' || (C >= '0' && C <= '9')) return ParseNumber(Value);
    struct TWord {
      std::string_view Name;
      TJsonValue::TKind Kind;
      bool True;
    };
    for (const TWord& Word : {TWord{"true", TJsonValue::Boolean, true}, TWord{"false", TJsonValue::Boolean, false},
                              TWord{"null", TJsonValue::Null, false}}) {
      if (FText.substr(FAt, Word.Name.size()) == Word.Name) {
        FAt += Word.Name.size();
        Value.Kind = Word.Kind;
        Value.True = Word.True;
        return true;
      }
    }
    if (C == '/') return Fail("Expected a value, but found a comment: JSON has none");
    return Fail("Expected a value, but found " + Found());
  }

  bool ParseObject(TJsonValue& Value, int Depth) {
    Value.Kind = TJsonValue::Object;
    if (Takes('}')) return true;
    for (;;) {
      SkipWhite();
      if (FAt >= FText.size() || FText[FAt] != '"')
        return Fail("Expected a field name in double quotes, but found " + Found());
      TJsonMember& Member = Value.Members.emplace_back();
      Member.Offset = FAt;
      if (!ParseString(Member.Name)) return false;
      if (!Takes(':')) return Fail("Expected ':' after the field name, but found " + Found());
      if (!ParseValue(Member.Value, Depth)) return false;
      if (Takes('}')) return true;
      if (!Takes(',')) return Fail("Expected ',' or '}' after the field, but found " + Found());
    }
  }

  bool ParseArray(TJsonValue& Value, int Depth) {
    Value.Kind = TJsonValue::Array;
    if (Takes(']')) return true;
    for (;;) {
      if (!ParseValue(Value.Items.emplace_back(), Depth)) return false;
      if (Takes(']')) return true;
      if (!Takes(',')) return Fail("Expected ',' or ']' after the item, but found " + Found());
    }
  }

  // Four hexadecimal digits at FAt.
  bool ParseHex(uint32_t& Code) {
    Code = 0;
    for (int I = 0; I < 4; ++I, ++FAt) {
      const char C = FAt < FText.size() ? FText[FAt] : '\0';
      uint32_t Digit;
      if (C >= '0' && C <= '9') {
        Digit = uint32_t(C - '0');
      } else if ((C | 0x20) >= 'a' && (C | 0x20) <= 'f') {
        Digit = uint32_t((C | 0x20) - 'a' + 10);
      } else {
        return Fail("Expected four hexadecimal digits after '\\u', but found " + Found());
      }
      Code = Code * 16 + Digit;
    }
    return true;
  }

  bool ParseEscape(std::string& Out) {
    const size_t Start = FAt - 1;
    const char C = FAt < FText.size() ? FText[FAt] : '\0';
    ++FAt;
    switch (C) {
      case '"': case '\\': case '/': Out += C; return true;
      case 'b': Out += '\b'; return true;
      case 'f': Out += '\f'; return true;
      case 'n': Out += '\n'; return true;
      case 'r': Out += '\r'; return true;
      case 't': Out += '\t'; return true;
      case 'u': break;
      default:
        --FAt;
        return Fail("Invalid escape in a string: expected one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u after '\\', "
                    "but found " + Found());
    }
    uint32_t Code;
    if (!ParseHex(Code)) return false;
    if (Code >= 0xDC00 && Code <= 0xDFFF) return Fail("A low surrogate without a high one before it", Start);
    if (Code >= 0xD800 && Code <= 0xDBFF) {
      uint32_t Low = 0;
      if (FText.substr(FAt, 2) != "\\u") return Fail("A high surrogate without a low one after it", Start);
      FAt += 2;
      if (!ParseHex(Low)) return false;
      if (Low < 0xDC00 || Low > 0xDFFF) return Fail("A high surrogate without a low one after it", Start);
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
    }
    AppendUtf8(Out, Code);
    return true;
  }

  bool ParseString(std::string& Out) {
    const size_t Start = FAt++;
    for (;;) {
      if (FAt >= FText.size()) return Fail("The string was not terminated", Start);
      const char C = FText[FAt];
      const auto Byte = static_cast<unsigned char>(C);
      if (C == '"') {
        ++FAt;
        return true;
      }
      if (C == '\\') {
        ++FAt;
        if (!ParseEscape(Out)) return false;
      } else if (Byte < 0x20) {
        if (C == '\n' || C == '\r') return Fail("The string was not terminated", Start);
        return Fail("A control character in a string: write it as an escape");
      } else if (Byte < 0x80) {
        Out += C;
        ++FAt;
      } else {
        const size_t Length = Utf8SequenceLength(FText, FAt);
        if (!Length) return Fail("A byte that is not UTF-8 in a string");
        Out.append(FText.substr(FAt, Length));
        FAt += Length;
      }
    }
  }

  bool ParseNumber(TJsonValue& Value) {
    const size_t Start = FAt;
    auto Digits = [&] {
      const size_t From = FAt;
      while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9') ++FAt;
      return FAt > From;
    };
    auto Next = [&] { return FAt < FText.size() ? FText[FAt] : '\0'; };
    if (Next() == '-') ++FAt;
    const bool LeadingZero = Next() == '0';
    const size_t IntegerStart = FAt;
    bool Valid = Digits() && !(LeadingZero && FAt - IntegerStart > 1);
    if (Valid && Next() == '.') {
      ++FAt;
      Valid = Digits();
    }
    if (Valid && (Next() == 'e' || Next() == 'E')) {
      ++FAt;
      if (Next() == '+' || Next() == '-') ++FAt;
      Valid = Digits();
    }
    if (!Valid) return Fail("Invalid number", Start);
    Value.Kind = TJsonValue::Number;
    Value.Text = std::string(FText.substr(Start, FAt - Start));
    return true;
  }

  std::string_view FText;
  TJsonError& FError;
  size_t FAt = 0;
};

}  // namespace

const char* TJsonValue::KindName() const {
  switch (Kind) {
    case Null: return "null";
    case Boolean: return "a boolean";
    case Number: return "a number";
    case String: return "a string";
    case Array: return "an array";
    case Object: return "an object";
  }
  return "a value";
}

bool ReadJson(std::string_view Text, TJsonValue& Value, TJsonError& Error) {
  Value = TJsonValue();
  return TJsonParser(Text, Error).Document(Value);
}

}  // namespace torvane
