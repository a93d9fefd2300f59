// JSON value type used for every command answer (key order is part of the
// records' format, so insertion order is kept) and the command outcome type.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace pendrel {

using Json = nlohmann::ordered_json;

// A command answers with one JSON value or with one error text.
using CommandResult = std::expected<Json, std::string>;

// Compact JSON text (no spaces), as the records are written everywhere: the
// text of j.dump() with invalid UTF-8 replaced, made without its byte-by-byte
// decoding for the long valid texts that bodies and documents are.
std::string to_compact_json(const Json& j);

}  // namespace pendrel
