// Glob matching of whole texts: "*" matches any run (empty, "/" and "\" included), "?" one
// character, "[...]" a class ("[!...]" its complement, "a-z" a range, a "]" first or a "-" at
// either end stands for itself); letters compare case-sensitively; a leading "." in the text
// needs no literal "." in the pattern. Characters are Unicode code points of UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::url {

class GlobPattern {
  public:
    static Result<GlobPattern> compile(std::string_view pattern);
    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

  private:
    // "[a-z]" holds one range, "[ab]" two one-character ranges.
    struct Range {
        char32_t first, last;
    };
    struct Token {
        enum class Kind { Literal, AnyCharacter, AnyRun, Class };
        explicit Token(Kind kind, char32_t literal = 0) : kind(kind), literal(literal) {}
        Kind kind;
        char32_t literal;           // Literal
        bool negated = false;       // Class: "[!...]"
        std::vector<Range> ranges;  // Class
        bool matches(char32_t c) const;
    };

    std::string text_;
    std::vector<Token> tokens_;
};

}  // namespace pennon::url
