/*
 * Turns property names into JSON keys and loosely typed JSON values into integers, doubles and
 * strings. The value functions choose by JSON kind and hand strings to the prefix parsers, which
 * give 0 for text without a leading number. Only a null, list or object yields no value, and the
 * readers in JsonMapping turn that into a rejection. Nothing here keeps state between calls.
 */
#include "core/settings/QorinBaseModel.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace parvonel {

// Two passes, so a digit run is split off after the capitals are lowered: "image4K" becomes
// "image4_k", then "image_4_k". Saved files are matched by these keys, so under a changed rule
// their old keys would be ignored.
std::string snakeCaseKey(std::string_view propertyName) {
    std::string lowered;
    lowered.reserve(propertyName.size() + 4);
    for (char c : propertyName) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            lowered += '_';
            lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            lowered += c;
        }
    }
    std::string out;
    out.reserve(lowered.size() + 4);
    bool inDigits = false;
    for (char c : lowered) {
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (digit && !inDigits)
            out += '_';
        inDigits = digit;
        out += c;
    }
    return out;
}

namespace json_convention {

namespace {
std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    // The cast matters for bytes above 127: a negative char passed to isspace is undefined.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}
}  // namespace

std::int64_t integerPrefix(std::string_view text) {
    text = skipSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate negatively so that the minimum fits; saturate on overflow.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int d = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. With d = 8 the limit is
        // -922337203685477580, which still reaches the minimum exactly; with d = 9 it is one
        // nearer zero.
        if (value < (lowest + d) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - d;
    }
    if (overflow)
        return negative ? lowest : std::numeric_limits<std::int64_t>::max();
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "9223372036854775808" gives the maximum instead
    // of being negated.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

double decimalPrefix(std::string_view text) {
    text = skipSpace(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    std::size_t mantissaDigits = i - digitsStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        mantissaDigits += i - fracStart;
    }
    // Digits on either side of the point are enough, so ".5" and "5." are numbers, while "-" and
    // "." give 0.
    if (mantissaDigits == 0)
        return 0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t expStart = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        // An exponent counts only with at least one digit: "2e+" reads as 2.
        if (j > expStart)
            end = j;
    }
    std::string_view number = text.substr(0, end);
    // from_chars accepts a leading minus but no plus.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

std::optional<std::int64_t> integerValue(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d))
            return 0;
        // The bound is 2^63, itself one too large for the type; casting a double outside the range
        // is undefined.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        // The cast drops the fraction, so 2.9 gives 2 and a flag read from 0.5 is false.
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string())
        return integerPrefix(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<double> doubleValue(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return decimalPrefix(value.get_ref<const std::string&>());
    return std::nullopt;
}

// Must return a value for every string, boolean and number: readStringList and readStringMap
// dereference the result unchecked for those kinds.
std::optional<std::string> stringValue(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_number())
        return value.dump();
    return std::nullopt;
}

// Below 9.0e15, just under 2^53, a double holds each whole number exactly, so the conversion loses
// nothing: 2.0 is written as 2, while 1.5 stays a float.
Json numberJson(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace json_convention

}  // namespace parvonel
