/*
 * Tests invoke::read_string_arg, which reads one string argument from a command request and on
 * failure returns a text instead of answering. Each case builds a print_html request with an
 * AnswerLog, reads the key html, and compares either the value or the whole error text. Error
 * texts share a prefix naming the key and the command, followed by a detail: a missing key, a
 * bytes payload, or "invalid type" naming the JSON kind and, for scalars, its value.
 */
#include "invoke/command_args.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/recorded_answers.h"

namespace pennon::bridge {
namespace {

// ok chooses whether expected is compared with value() or with error().text.
struct ArgCase {
    const char* what;
    platform::CommandArgs args;
    const char* expected;  // the value, or the whole rejection text
    bool ok;
};

// nlohmann::json::parse throws on malformed text, so every case text here must be valid JSON.
platform::CommandArgs json_args(const char* text) {
    return nlohmann::json::parse(text);
}

const std::string prefix = "invalid args `html` for command `print_html`: ";

TEST(ReadStringArg, ValuesAndEveryDetailText) {
    // The same missing-key text covers an empty object, non-object arguments such as an array,
    // string or null, and near-miss keys, since the key is matched byte for byte.
    const std::string missing = prefix + "command print_html missing required key html";
    const std::vector<ArgCase> cases = {
        {"plain string", json_args(R"({"html": "<p>x</p>"})"), "<p>x</p>", true},
        {"untrimmed", json_args(R"({"html": "  A b  "})"), "  A b  ", true},
        {"empty string", json_args(R"({"html": ""})"), "", true},
        {"arabic", json_args(R"({"html": "تجربة"})"), "تجربة", true},
        {"extra keys ignored", json_args(R"({"html": "a", "target": 5})"), "a", true},
        {"bytes payload", std::vector<std::uint8_t>{1, 2, 3},
         "invalid args `html` for command `print_html`: command print_html expected a value for "
         "key html but the IPC call used a bytes payload",
         false},
        {"empty bytes payload", std::vector<std::uint8_t>{},
         "invalid args `html` for command `print_html`: command print_html expected a value for "
         "key html but the IPC call used a bytes payload",
         false},
        {"empty object", json_args("{}"), missing.c_str(), false},
        {"key in other case", json_args(R"({"HTML": "x"})"), missing.c_str(), false},
        {"key with blank", json_args(R"({"html ": "x"})"), missing.c_str(), false},
        {"array arguments", json_args(R"(["html"])"), missing.c_str(), false},
        {"string arguments", json_args(R"("html")"), missing.c_str(), false},
        {"null arguments", json_args("null"), missing.c_str(), false},
    };
    // An empty log after each read shows that reading never answers the request, whether it
    // succeeds or fails.
    for (const auto& c : cases) {
        testing::AnswerLog log;
        const auto request = testing::make_request("print_html", c.args, log);
        const auto value = invoke::read_string_arg(request, "print_html", "html");
        ASSERT_EQ(value.ok(), c.ok) << c.what;
        EXPECT_EQ(c.ok ? value.value() : value.error().text, c.expected) << c.what;
        EXPECT_TRUE(log.now().empty()) << c.what << ": reading never answers";
    }
}

TEST(ReadStringArg, NamesTheTypeOfANonStringValue) {
    // Integers are shown in full, from the int64 minimum to the uint64 maximum; floats use a short
    // form, so 5.0 shows as 5 and 1E+21 as 1e21; arrays and objects are named as sequence and map
    // without their contents.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"0", "integer `0`"},
        {"-5", "integer `-5`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"0.1", "floating point `0.1`"},
        {"-2.25", "floating point `-2.25`"},
        {"5.0", "floating point `5`"},
        {"1e300", "floating point `1e300`"},
        {"1.5e-7", "floating point `1.5e-7`"},
        {"1E+21", "floating point `1e21`"},
        {"[]", "sequence"},
        {"[\"x\"]", "sequence"},
        {"{}", "map"},
        {"{\"a\": \"x\"}", "map"},
    };
    for (const auto& [json, what] : cases) {
        testing::AnswerLog log;
        // For example "1.5" gives the arguments {"html": 1.5}.
        const std::string text = std::string(R"({"html": )") + json + "}";
        const auto request = testing::make_request("print_html", json_args(text.c_str()), log);
        const auto value = invoke::read_string_arg(request, "print_html", "html");
        ASSERT_FALSE(value.ok()) << json;
        EXPECT_EQ(value.error().text, prefix + "invalid type: " + what + ", expected a string")
            << json;
    }
}

// The float shown in the message must parse back with strtod to the identical double, including
// 2^64, one third, the smallest subnormal and the largest finite double.
TEST(ReadStringArg, ShortestFloatReadsBack) {
    for (const double number : {0.1, 18446744073709551616.0, 1.0 / 3.0, 2.5e15, 1e16, 1e22, 5e-324,
                                1.7976931348623157e308}) {
        testing::AnswerLog log;
        const auto request =
            testing::make_request("print_html", nlohmann::json{{"html", number}}, log);
        const auto text = invoke::read_string_arg(request, "print_html", "html").error().text;
        // The prefix itself holds backticks around html and print_html, so the search starts after
        // it; for 0.1 the text "floating point `0.1`" yields "0.1".
        const auto open = text.find('`', prefix.size()) + 1;
        const auto shown = text.substr(open, text.find('`', open) - open);
        EXPECT_EQ(std::strtod(shown.c_str(), nullptr), number) << shown;
    }
}

}  // namespace
}  // namespace pennon::bridge
