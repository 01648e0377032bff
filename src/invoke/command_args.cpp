/*
 * Reads one named string argument from a command request and, on failure, builds the whole
 * rejection text. read_string_arg checks three things in order: that the arguments are JSON rather
 * than bytes, that the key is present, and that its value is a string. Each failure goes through
 * invalid_args. For a wrong type, describe_json_value names the value found, and shortest_text
 * prints a float. For example, {"path": 5} gives "invalid args `path` for command `c`: invalid
 * type: integer `5`, expected a string".
 */
#include "invoke/command_args.h"

#include <array>
#include <charconv>
#include <string>
#include <variant>

namespace pennon::invoke {

namespace {

// The shortest text that reads back as the same double: the shortest digits, in plain or
// exponent form, whichever is shorter, with the exponent as short as it goes ("1e300",
// "1.5e-7").
std::string shortest_text(double number) {
    std::array<char, 32> buffer{};
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double. The buffer holds any double written this way.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    std::string text(buffer.data(), written.ptr);
    const auto exponent = text.find('e');
    if (exponent == std::string::npos) return text;
    std::size_t digits = exponent + 1;
    // The exponent sign is dropped when it is "+" and stepped over when it is "-", so the zeros
    // below are stripped from the exponent digits only: "1e+300" becomes "1e300" and "1.5e-07"
    // becomes "1.5e-7".
    if (text[digits] == '+') {
        text.erase(digits, 1);
    } else if (text[digits] == '-') {
        ++digits;
    }
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    return text;
}

// Names a JSON value that is not a string, as the "invalid type" detail shows it.
std::string describe_json_value(const nlohmann::json& value) {
    using Kind = nlohmann::json::value_t;
    switch (value.type()) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Kind::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Kind::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Kind::number_float:
            return "floating point `" + shortest_text(value.get<double>()) + "`";
        case Kind::array:
            return "sequence";
        case Kind::object:
            return "map";
        case Kind::binary:
            return "byte array";
        // Callers only pass values that are not strings, so these cases fall through to the
        // generic name.
        case Kind::string:
        case Kind::discarded:
            break;
    }
    return "unknown value";
}

Error invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(detail);
    return Error{std::move(text)};
}

}  // namespace

Result<std::string> read_string_arg(const platform::CommandRequest& request,
                                    std::string_view command, std::string_view key) {
    const auto* json = std::get_if<nlohmann::json>(&request.args);
    if (json == nullptr) {
        std::string detail = "command ";
        detail.append(command)
            .append(" expected a value for key ")
            .append(key)
            .append(" but the IPC call used a bytes payload");
        return invalid_args(command, key, detail);
    }
    // Arguments that are an array, a number or null find nothing here, so they are reported as a
    // missing key, not as a wrong type.
    const auto member = json->find(key);  // end() for anything but an object
    if (member == json->end()) {
        std::string detail = "command ";
        detail.append(command).append(" missing required key ").append(key);
        return invalid_args(command, key, detail);
    }
    if (!member->is_string()) {
        return invalid_args(
            command, key, "invalid type: " + describe_json_value(*member) + ", expected a string");
    }
    return member->get<std::string>();
}

}  // namespace pennon::invoke
