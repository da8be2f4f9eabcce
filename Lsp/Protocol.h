// JSON-RPC messages of the language server protocol.
#pragma once

#include <nlohmann/json.hpp>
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
};

json Response(const json& Id, json Result);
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
