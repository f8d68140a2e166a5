#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace parvonel {

using Json = nlohmann::json;

// The JSON key of a property: each upper-case letter becomes "_" and the letter
// in lower case, then each run of digits gets "_" in front
// ("isFourK" -> "is_four_k", "image4k" -> "image_4k").
std::string snakeCaseKey(std::string_view propertyName);

// Readings of JSON values shared by every persisted model.
namespace json_convention {
// The integer a string starts with (leading white space skipped, 0 when none).
std::int64_t integerPrefix(std::string_view text);
// The decimal number a string starts with (leading white space skipped, the
// longest leading decimal number, 0 when none). "5.2.1" reads as 5.2.
double decimalPrefix(std::string_view text);
// A JSON number (true and false count as 1 and 0) or a string by its prefix.
std::optional<std::int64_t> integerValue(const Json& value);
std::optional<double> doubleValue(const Json& value);
// A number as its decimal text, a string as it is.
std::optional<std::string> stringValue(const Json& value);
// Whether the value is a single value (not a list or an object).
inline bool isScalar(const Json& value) {
    return !value.is_array() && !value.is_object();
}
// A number written as an integer when it is a whole number in range.
Json numberJson(double value);
}  // namespace json_convention

// The object-to-JSON mapping of one persisted model, declared once as a table
// of its properties. Every key is optional; keys that map to no property are
// ignored; a null value keeps the default. Reading a value of the wrong kind
// (a list or object where a single value is expected, or a single value where
// a list or object is expected) rejects the whole model; a nested model of the
// wrong kind keeps its default and rejects nothing.
//
// Conversions while reading:
//   flag, integer, float64: a JSON number (true/false count as 1/0), or a
//       string read as the number it starts with; integer also fills an
//       enum of integer codes;
//   number: a JSON number as it is, or a string read as a 64-bit float;
//   float64, number: a value that is not finite keeps the default;
//   string: a string, or a number as its decimal text;
//   stringList / stringMap: a list / an object; numbers in it become their
//       text, other non-string entries are dropped;
//   jsonList / jsonObject: any list / object, kept as it is;
//   nested: an object, built from the nested model's own initialiser.
// Writing: flags as 0 and 1, numbers as JSON numbers, strings, lists and maps
// as they are, nested models as objects; an optional string without a value is
// left out. Transient properties are simply not declared.
//
// Properties are named by their camel-case property name; the key follows
// snakeCaseKey(). A property is bound either to a data member (no side
// effects while building) or to a getter and a setter (the setter's rules,
// such as a clamp, apply while building). Accessors have the forms
// `T name() const` and `void setName(T)` for bool, std::int64_t and double, and
// `const std::string& name() const` / `void setName(const std::string&)`.
//
// Usage, for a model of your own:
//
//   class BreakRemindModel : public QorinBaseModel<BreakRemindModel> {
//     public:
//       static const JsonMapping<BreakRemindModel>& jsonMapping() {
//           static const auto mapping = JsonMapping<BreakRemindModel>()
//               .flag("isOpen", &BreakRemindModel::isOpen_)
//               .integer("breakMinutes", &BreakRemindModel::breakMinutes,
//                        &BreakRemindModel::setBreakMinutes);
//           return mapping;
//       }
//       ...
//   };
//
//   std::optional<BreakRemindModel> m = BreakRemindModel::fromJSON(json);
//   Json out = m->toJSON();
//
// The model must be default-constructible (its own initialiser sets the
// defaults); fromJSON also needs it movable, updateFromJSON does not.
template <class M>
class JsonMapping {
  public:
    using StringList = std::vector<std::string>;
    using StringMap = std::map<std::string, std::string>;

    // --- Properties bound to data members ---
    JsonMapping& flag(std::string_view name, bool M::*member) {
        return add(name,
                   scalarReader<bool>(member,
                                      [](const Json& v) -> std::optional<bool> {
                                          auto i = json_convention::integerValue(v);
                                          if (!i)
                                              return std::nullopt;
                                          return *i != 0;
                                      }),
                   [member](const M& m) -> std::optional<Json> { return m.*member ? 1 : 0; });
    }
    JsonMapping& integer(std::string_view name, std::int64_t M::*member) {
        return add(name, scalarReader<std::int64_t>(member, json_convention::integerValue),
                   [member](const M& m) -> std::optional<Json> { return m.*member; });
    }
    JsonMapping& float64(std::string_view name, double M::*member) {
        return add(name, finiteReader([member](M& m, double value) { m.*member = value; }),
                   [member](const M& m) -> std::optional<Json> { return m.*member; });
    }
    JsonMapping& number(std::string_view name, double M::*member) {
        return add(name, finiteReader([member](M& m, double value) { m.*member = value; }),
                   [member](const M& m) -> std::optional<Json> {
                       return json_convention::numberJson(m.*member);
                   });
    }
    // An integer code kept in an enum with a 64-bit underlying type; any
    // integer is kept, named by an enumerator or not.
    template <class E>
    requires std::is_enum_v<E> JsonMapping& integer(std::string_view name, E M::*member) {
        return add(name,
                   storingReader<std::int64_t>(
                       json_convention::integerValue,
                       [member](M& m, std::int64_t value) { m.*member = static_cast<E>(value); }),
                   [member](const M& m) -> std::optional<Json> {
                       return static_cast<std::int64_t>(m.*member);
                   });
    }
    JsonMapping& string(std::string_view name, std::string M::*member) {
        return add(name, scalarReader<std::string>(member, json_convention::stringValue),
                   [member](const M& m) -> std::optional<Json> { return m.*member; });
    }
    JsonMapping& optionalString(std::string_view name, std::optional<std::string> M::*member) {
        return add(
            name,
            [member](M* m, const Json& v) {
                auto s = json_convention::stringValue(v);
                if (!s)
                    return false;
                if (m)
                    m->*member = std::move(*s);
                return true;
            },
            [member](const M& m) -> std::optional<Json> {
                if (!(m.*member))
                    return std::nullopt;
                return *(m.*member);
            });
    }
    JsonMapping& stringList(std::string_view name, StringList M::*member) {
        return container(name, member, &Json::is_array, readStringList);
    }
    JsonMapping& stringMap(std::string_view name, StringMap M::*member) {
        return container(name, member, &Json::is_object, readStringMap);
    }
    JsonMapping& jsonList(std::string_view name, Json M::*member) {
        return container(name, member, &Json::is_array, [](const Json& v) { return v; });
    }
    JsonMapping& jsonObject(std::string_view name, Json M::*member) {
        return container(name, member, &Json::is_object, [](const Json& v) { return v; });
    }
    // N is itself a model with a jsonMapping().
    template <class N>
    JsonMapping& nested(std::string_view name, N M::*member) {
        return add(
            name,
            [member](M* m, const Json& v) {
                if (!m || !v.is_object())
                    return true;  // a wrong kind keeps the default, rejects nothing
                N fresh;
                if (N::jsonMapping().read(fresh, v))
                    m->*member = std::move(fresh);
                return true;
            },
            [member](const M& m) -> std::optional<Json> {
                return N::jsonMapping().write(m.*member);
            });
    }

    // --- Properties bound to a getter and a setter ---
    JsonMapping& flag(std::string_view name, bool (M::*get)() const, void (M::*set)(bool)) {
        return accessor<bool>(
            name, get, set,
            [](const Json& v) -> std::optional<bool> {
                auto i = json_convention::integerValue(v);
                if (!i)
                    return std::nullopt;
                return *i != 0;
            },
            [](bool b) { return Json(b ? 1 : 0); });
    }
    JsonMapping& integer(std::string_view name, std::int64_t (M::*get)() const,
                         void (M::*set)(std::int64_t)) {
        return accessor<std::int64_t>(name, get, set, json_convention::integerValue,
                                      [](std::int64_t i) { return Json(i); });
    }
    JsonMapping& float64(std::string_view name, double (M::*get)() const, void (M::*set)(double)) {
        return add(name, finiteReader([set](M& m, double value) { (m.*set)(value); }),
                   [get](const M& m) -> std::optional<Json> { return Json((m.*get)()); });
    }
    JsonMapping& string(std::string_view name, const std::string& (M::*get)() const,
                        void (M::*set)(const std::string&)) {
        return accessor<std::string, const std::string&>(
            name, get, set, json_convention::stringValue,
            [](const std::string& s) { return Json(s); });
    }

    // Fills `model` (already holding its defaults) from a JSON object. On
    // rejection returns false and leaves the model untouched.
    bool read(M& model, const Json& object) const {
        if (!object.is_object())
            return false;
        for (const auto& field : fields_) {
            auto it = object.find(field.key);
            if (it != object.end() && !it->is_null() && !field.read(nullptr, *it))
                return false;
        }
        for (const auto& field : fields_) {
            auto it = object.find(field.key);
            if (it != object.end() && !it->is_null())
                field.read(&model, *it);
        }
        return true;
    }

    Json write(const M& model) const {
        Json out = Json::object();
        for (const auto& field : fields_) {
            if (auto value = field.write(model))
                out[field.key] = std::move(*value);
        }
        return out;
    }

    // The JSON keys in declaration order.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& f : fields_)
            out.push_back(f.key);
        return out;
    }

  private:
    // read(nullptr, v) only checks the kind; read(&m, v) also stores.
    using Reader = std::function<bool(M*, const Json&)>;
    using Writer = std::function<std::optional<Json>(const M&)>;
    struct Field {
        std::string key;
        Reader read;
        Writer write;
    };

    JsonMapping& add(std::string_view name, Reader read, Writer write) {
        fields_.push_back({snakeCaseKey(name), std::move(read), std::move(write)});
        return *this;
    }

    // A single-value property; `store` puts the converted value into a model.
    template <class T, class Convert, class Store>
    static Reader storingReader(Convert convert, Store store) {
        return [convert, store](M* m, const Json& v) {
            if (!json_convention::isScalar(v))
                return false;
            std::optional<T> value = convert(v);
            if (!value)
                return false;
            if (m)
                store(*m, std::move(*value));
            return true;
        };
    }
    // A 64-bit float: a number that is not finite ("1e999", which JSON cannot
    // even write back) keeps the default and rejects nothing.
    template <class Store>
    static Reader finiteReader(Store store) {
        return storingReader<double>(json_convention::doubleValue, [store](M& m, double value) {
            if (std::isfinite(value))
                store(m, value);
        });
    }
    template <class T, class Convert>
    static Reader scalarReader(T M::*member, Convert convert) {
        return storingReader<T>(convert, [member](M& m, T value) { m.*member = std::move(value); });
    }

    // A list or object property: any other kind rejects the model.
    template <class T, class Convert>
    JsonMapping& container(std::string_view name, T M::*member,
                           bool (Json::*isKind)() const noexcept, Convert convert) {
        return add(
            name,
            [member, isKind, convert](M* m, const Json& v) {
                if (!(v.*isKind)())
                    return false;
                if (m)
                    m->*member = convert(v);
                return true;
            },
            [member, isKind](const M& m) -> std::optional<Json> {
                Json out(m.*member);
                return (out.*isKind)() ? std::optional<Json>(std::move(out)) : std::nullopt;
            });
    }

    template <class T, class Arg = T, class Convert, class ToJson>
    JsonMapping& accessor(std::string_view name, Arg (M::*get)() const, void (M::*set)(Arg),
                          Convert convert, ToJson toJson) {
        return add(name,
                   storingReader<T>(convert, [set](M& m, T value) { (m.*set)(std::move(value)); }),
                   [get, toJson](const M& m) -> std::optional<Json> { return toJson((m.*get)()); });
    }

    static StringList readStringList(const Json& list) {
        StringList out;
        for (const auto& item : list) {
            if (item.is_string() || item.is_number() || item.is_boolean())
                out.push_back(*json_convention::stringValue(item));
        }
        return out;
    }
    static StringMap readStringMap(const Json& object) {
        StringMap out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const Json& item = it.value();
            if (item.is_string() || item.is_number() || item.is_boolean())
                out[it.key()] = *json_convention::stringValue(item);
        }
        return out;
    }

    std::vector<Field> fields_;
};

// Base of every persisted model. M declares
//   static const JsonMapping<M>& jsonMapping();
// and its default constructor sets the defaults.
template <class M>
class QorinBaseModel {
  public:
    // A model built from its own initialiser and then the object's keys, or
    // nothing when the convention rejects the value.
    static std::optional<M> fromJSON(const Json& value) {
        M model;
        if (!M::jsonMapping().read(model, value))
            return std::nullopt;
        return model;
    }
    // Overlays the object's keys on this model; false (and no change) when the
    // convention rejects the value.
    bool updateFromJSON(const Json& value) {
        return M::jsonMapping().read(static_cast<M&>(*this), value);
    }
    Json toJSON() const { return M::jsonMapping().write(static_cast<const M&>(*this)); }

  protected:
    QorinBaseModel() = default;
    ~QorinBaseModel() = default;
};

}  // namespace parvonel
