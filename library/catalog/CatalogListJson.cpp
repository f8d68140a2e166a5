/*
 * Walks a JSON array and passes its elements to a callback as nlohmann values, whichever of two
 * parsers read the text. simdjson goes first and its tree is converted element by element;
 * nlohmann reads the text again when simdjson reports a parse error.
 */
#include "library/catalog/CatalogListJson.h"

#include <simdjson.h>

namespace parvonel {

namespace {

// Copies the value and, by recursion, all it contains, so the result does not depend on the
// parser's memory.
nlohmann::json toJson(simdjson::dom::element value) {
    using simdjson::dom::element_type;
    switch (value.type()) {
        case element_type::OBJECT: {
            nlohmann::json object = nlohmann::json::object();
            // A repeated key keeps its last value, as nlohmann's reader does.
            for (auto field : simdjson::dom::object(value))
                object[std::string(field.key)] = toJson(field.value);
            return object;
        }
        case element_type::ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            for (auto item : simdjson::dom::array(value))
                array.push_back(toJson(item));
            return array;
        }
        case element_type::STRING:
            return std::string(std::string_view(value));
        case element_type::INT64:
            return std::int64_t(value);
        case element_type::UINT64:
            return std::uint64_t(value);
        case element_type::DOUBLE:
            return double(value);
        case element_type::BOOL:
            return bool(value);
        case element_type::NULL_VALUE:
            break;
    }
    return nullptr;
}

}  // namespace

bool forEachCatalogListElement(std::string_view text,
                               const std::function<void(const nlohmann::json&)>& element) {
    // Owns the tree that root and list point into, so it has to outlive the loop.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(simdjson::padded_string(text)).get(root) == simdjson::SUCCESS) {
        simdjson::dom::array list;
        if (root.get_array().get(list) != simdjson::SUCCESS)
            return false;
        for (auto item : list)
            element(toJson(item));
        return true;
    }
    // With false as the last argument a syntax error throws nothing: it yields a discarded value,
    // which is no array.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array())
        return false;
    for (const auto& item : json)
        element(item);
    return true;
}

}  // namespace parvonel
