/*
 * Checks read_env against the real process environment. Before each case it sets or unsets one
 * variable with setenv or unsetenv, then expects a value only when the variable exists and holds
 * valid UTF-8, returned byte for byte with no trimming.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace pennon::platform {
namespace {

constexpr const char* variable = "PENNON_TEST_READ_ENV";

struct EnvCase {
    const char* name;
    std::optional<std::string> value;  // nothing: the variable is absent
    // Nothing when read_env must report the variable as unset, which includes every invalid UTF-8
    // case.
    std::optional<std::string> expected;
};

TEST(ReadEnv, SetOnlyWhenPresentAndValidUtf8) {
    // The rejected inputs cover the ways UTF-8 goes wrong: a stray continuation byte, a
    // single-byte legacy encoding, an encoded surrogate, an overlong form and a sequence cut
    // short.
    const EnvCase cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty counts as set", std::string(), std::string()},
        {"plain value", std::string("http://127.0.0.1:8080/"),
         std::string("http://127.0.0.1:8080/")},
        {"kept untrimmed", std::string("  https://x/ \t"), std::string("  https://x/ \t")},
        {"Arabic text", std::string("\xd8\xb7\xd8\xa8\xd8\xa7\xd8\xb9\xd8\xa9"),
         std::string("\xd8\xb7\xd8\xa8\xd8\xa7\xd8\xb9\xd8\xa9")},
        {"four-byte character", std::string("\xf0\x9f\x96\xa8"), std::string("\xf0\x9f\x96\xa8")},
        {"lone continuation byte", std::string("a\x80"), std::nullopt},
        {"Latin-1 byte", std::string("caf\xe9"), std::nullopt},
        {"encoded surrogate", std::string("\xed\xa0\x80"), std::nullopt},
        {"overlong slash", std::string("\xc0\xaf"), std::nullopt},
        {"truncated sequence", std::string("\xe2\x82"), std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.value) {
            ASSERT_EQ(setenv(variable, c.value->c_str(), 1), 0);
        } else {
            ASSERT_EQ(unsetenv(variable), 0);
        }
        EXPECT_EQ(read_env(variable), c.expected) << c.name;
    }
    // Leaves the variable unset so later tests in the same process do not see the last case's
    // value.
    unsetenv(variable);
}

}  // namespace
}  // namespace pennon::platform
