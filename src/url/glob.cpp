/*
 * Compiles a glob pattern into tokens and matches whole texts against them, both working on code
 * points rather than bytes. compile decodes the pattern once and turns each "*" run, "?", bracket
 * class or other code point into one token, keeping the pattern text alongside. matches decodes
 * the text the same way and walks it against the tokens, backtracking only to the latest star. An
 * ill-formed sequence in either becomes U+FFFD, so it matches any ill-formed sequence or real
 * U+FFFD as a literal.
 */
#include "url/glob.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <optional>

namespace pennon::url {
namespace {

// The code points of UTF-8 text; an ill-formed sequence counts as one U+FFFD.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past one sequence and yields a negative c when the bytes are ill-formed.
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace

bool GlobPattern::Token::matches(char32_t c) const {
    switch (kind) {
        case Kind::Literal:
            return c == literal;
        case Kind::AnyCharacter:
        case Kind::AnyRun:
            return true;
        case Kind::Class: {
            bool in_class = false;
            // Every range is checked, and comparing with negated flips the result for "[!...]".
            for (const Range& range : ranges) in_class |= range.first <= c && c <= range.last;
            return in_class != negated;
        }
    }
    // Reached only if kind holds a value outside the enumeration.
    return false;
}

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
    GlobPattern glob;
    glob.text_ = pattern;
    const std::u32string chars = decode_utf8(pattern);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c == U'*') {
            // Consecutive stars match what one star matches.
            if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::Kind::AnyRun) {
                glob.tokens_.push_back(Token(Token::Kind::AnyRun));
            }
        } else if (c == U'?') {
            glob.tokens_.push_back(Token(Token::Kind::AnyCharacter));
        } else if (c == U'[') {
            Token token(Token::Kind::Class);
            std::size_t j = i + 1;
            if (j < chars.size() && chars[j] == U'!') {
                token.negated = true;
                ++j;
            }
            const std::size_t first = j;
            // The j == first test makes a "]" right after "[" or "[!" a member, so "[]a]" holds
            // "]" and "a".
            for (; j < chars.size() && (chars[j] != U']' || j == first); ++j) {
                // A range needs a third code point that is not "]", so "[a-]" holds "a" and "-" as
                // single members.
                if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
                    if (chars[j] > chars[j + 2]) {
                        return fail("invalid glob pattern \"" + std::string(pattern) +
                                    "\": a range runs backwards");
                    }
                    token.ranges.push_back({chars[j], chars[j + 2]});
                    j += 2;
                } else {
                    token.ranges.push_back({chars[j], chars[j]});
                }
            }
            // The code points ran out before a closing "]".
            if (j >= chars.size()) {
                return fail("invalid glob pattern \"" + std::string(pattern) +
                            "\": \"[\" without a closing \"]\"");
            }
            glob.tokens_.push_back(std::move(token));
            // j is at the "]", and the loop's increment moves past it.
            i = j;
        } else {
            glob.tokens_.push_back(Token(Token::Kind::Literal, c));
        }
    }
    return glob;
}

// Matches left to right; on a mismatch after a "*", that star takes one more character and the
// rest is tried again. A later star never needs an earlier star's choice revisited, so the work
// is at worst the pattern's length times the text's.
bool GlobPattern::matches(std::string_view text) const {
    const std::u32string chars = decode_utf8(text);
    std::size_t t = 0, p = 0;
    std::optional<std::size_t> star_token;
    std::size_t star_text = 0;
    while (t < chars.size()) {
        // The star first matches nothing; its token and text position are kept for retries.
        if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
            star_token = p++;
            star_text = t;
        } else if (p < tokens_.size() && tokens_[p].matches(chars[t])) {
            ++p;
            ++t;
        } else if (star_token) {
            // For "*b" against "ab": "a" fails against "b", so the star takes "a", t becomes 1,
            // and "b" then matches.
            p = *star_token + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
    return p == tokens_.size();
}

}  // namespace pennon::url
