#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace parvonel {

// Reads a catalog list (a JSON array) and hands each element to `element` as
// a JSON value, in order. simdjson reads the text several times faster than
// a DOM of nlohmann would; a text it refuses (numbers beyond 64 bits, for one)
// is read the slower way, so both accept the same lists. False when the text
// is not a JSON array.
bool forEachCatalogListElement(std::string_view text,
                               const std::function<void(const nlohmann::json&)>& element);

}  // namespace parvonel
