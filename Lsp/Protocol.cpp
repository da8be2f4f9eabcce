#include "Protocol.h"

#include <stdexcept>

namespace torvane::lsp {

json Response(const json& Id, json Result) {
  return {{"jsonrpc", "2.0"}, {"id", Id}, {"result", std::move(Result)}};
}

std::pair<std::string, std::string> ResponseAround(const json& Id) {
  return {"{\"jsonrpc\":\"2.0\",\"id\":" + Serialize(Id) + ",\"result\":", "}"};
}

json ErrorResponse(const json& Id, TErrorCode Code, const std::string& Message) {
  return {{"jsonrpc", "2.0"}, {"id", Id}, {"error", {{"code", int(Code)}, {"message", Message}}}};
}

json Notification(const std::string& Method, json Params) {
  return {{"jsonrpc", "2.0"}, {"method", Method}, {"params", std::move(Params)}};
}

std::string Serialize(const json& Message) {
  return Message.dump(-1, ' ', false, json::error_handler_t::replace);
}

json ToJson(TPosition Position) {
  return {{"line", Position.Line}, {"character", Position.Character}};
}

TPosition PositionFromJson(const json& Value) {
  const json& Line = Value.at("line");
  const json& Character = Value.at("character");
  if (!Line.is_number_unsigned() && !(Line.is_number_integer() && Line.get<int64_t>() >= 0))
    throw std::invalid_argument("line is not a non-negative integer");
  if (!Character.is_number_unsigned() &&
      !(Character.is_number_integer() && Character.get<int64_t>() >= 0))
    throw std::invalid_argument("character is not a non-negative integer");
  return {Line.get<uint64_t>(), Character.get<uint64_t>()};
}

}  // namespace torvane::lsp
