// JSON-RPC messages of the language server protocol.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "Text.h"

namespace torvane::lsp {

using nlohmann::json;

enum TErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
  RequestFailed = -32803,
};

// A request that is refused: answered with Code and the exception's message.
struct TRequestError : std::runtime_error {
  TErrorCode Code;
  TRequestError(TErrorCode Code, const std::string& Message) : std::runtime_error(Message), Code(Code) {}
};

json Response(const json& Id, json Result);
// The text before and after a result that is already JSON text, making up
// the response to request Id.
std::pair<std::string, std::string> ResponseAround(const json& Id);
json ErrorResponse(const json& Id, TErrorCode Code, const std::string& Message);
json Notification(const std::string& Method, json Params);

// The message as sent: invalid UTF-8 (which no string we build has) would
// be replaced, never thrown.
std::string Serialize(const json& Message);

json ToJson(TPosition Position);
// {"line", "character"}; throws json::exception or std::invalid_argument
// when Value is not one.
TPosition PositionFromJson(const json& Value);

}  // namespace torvane::lsp
