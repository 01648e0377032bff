// The URL Pattern tokenizer: splits a pattern string into tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::url {

enum class TokenType {
    Open,           // "{"
    Close,          // "}"
    Regexp,         // "(...)", value without the parentheses
    Name,           // ":name", value without the ":"
    Char,           // any other code point
    EscapedChar,    // "\x", value without the "\"
    OtherModifier,  // "?" or "+"
    Asterisk,       // "*"
    End,
    InvalidChar,  // only under the lenient policy
};

struct PatternToken {
    TokenType type;
    std::size_t index;  // byte offset of the token in the input
    std::string value;
};

enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<PatternToken>> tokenize(std::string_view input, TokenizePolicy policy);

// "is a valid name code point": an identifier start (first) or identifier part code point.
bool is_valid_name_code_point(char32_t code_point, bool first);

}  // namespace pennon::url
