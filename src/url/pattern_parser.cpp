#include "url/pattern_parser.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "url/code_points.h"
#include "url/pattern_tokenizer.h"

namespace pennon::url {
namespace {

// "Escape a regexp string": a "\" before each of . + * ? ^ $ { } ( ) [ ] | / \.
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    for (char c : input) {
        if (std::string_view{".+*?^${}()[]|/\\"}.find(c) != std::string_view::npos) {
            result.push_back('\\');
        }
        result.push_back(c);
    }
    return result;
}

std::string_view modifier_text(PartModifier modifier) {
    switch (modifier) {
        case PartModifier::None:
            return "";
        case PartModifier::Optional:
            return "?";
        case PartModifier::ZeroOrMore:
            return "*";
        case PartModifier::OneOrMore:
            return "+";
    }
    return "";
}

char32_t first_code_point(std::string_view text) {
    if (text.empty()) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

class PatternParser {
  public:
    PatternParser(std::vector<PatternToken> tokens, PatternOptions options, EncodingCallback encode)
        : tokens_(std::move(tokens)),
          options_(options),
          encode_(encode),
          segment_wildcard_regexp_(segment_wildcard_regexp(options)) {}

    Result<std::vector<Part>> run();

  private:
    const PatternToken* try_consume(TokenType type) {
        if (tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }
    const PatternToken* try_consume_modifier() {
        if (const PatternToken* token = try_consume(TokenType::OtherModifier)) return token;
        return try_consume(TokenType::Asterisk);
    }
    const PatternToken* try_consume_regexp_or_wildcard(const PatternToken* name_token) {
        const PatternToken* token = try_consume(TokenType::Regexp);
        if (!name_token && !token) token = try_consume(TokenType::Asterisk);
        return token;
    }
    std::string consume_text() {
        std::string result;
        for (;;) {
            const PatternToken* token = try_consume(TokenType::Char);
            if (!token) token = try_consume(TokenType::EscapedChar);
            if (!token) return result;
            result += token->value;
        }
    }
    Result<void> maybe_add_part_from_pending_fixed_value();
    Result<void> add_part(std::string prefix, const PatternToken* name_token,
                          const PatternToken* regexp_or_wildcard_token, std::string_view suffix,
                          const PatternToken* modifier_token);

    std::vector<PatternToken> tokens_;
    PatternOptions options_;
    EncodingCallback encode_;
    std::string segment_wildcard_regexp_;
    std::vector<Part> parts_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    unsigned next_numeric_name_ = 0;
};

Result<std::vector<Part>> PatternParser::run() {
    // "While parser's index is less than parser's token list size:"
    while (index_ < tokens_.size()) {
        const PatternToken* char_token = try_consume(TokenType::Char);
        const PatternToken* name_token = try_consume(TokenType::Name);
        const PatternToken* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
        // "If name token is not null or regexp or wildcard token is not null: let prefix be
        // char token's value, or the empty string; if prefix is not the empty string and not
        // options's prefix code point, append prefix to parser's pending fixed value and set
        // prefix to the empty string; run maybe add a part from the pending fixed value; let
        // modifier token be the result of running try to consume a modifier token; run add a
        // part given parser, prefix, name token, regexp or wildcard token, the empty string,
        // and modifier token. Continue."
        if (name_token || regexp_or_wildcard_token) {
            std::string prefix = char_token ? char_token->value : "";
            if (!prefix.empty() && prefix != options_.prefix) {
                pending_fixed_value_ += prefix;
                prefix.clear();
            }
            if (Result<void> added = maybe_add_part_from_pending_fixed_value(); !added)
                return added.error();
            const PatternToken* modifier_token = try_consume_modifier();
            Result<void> added = add_part(std::move(prefix), name_token, regexp_or_wildcard_token,
                                          "", modifier_token);
            if (!added) return added.error();
            continue;
        }
        // "Let fixed token be char token. If fixed token is null, set fixed token to the result
        // of running try to consume a token given parser and "escaped-char". If fixed token is
        // not null: append fixed token's value to parser's pending fixed value. Continue."
        const PatternToken* fixed_token =
            char_token ? char_token : try_consume(TokenType::EscapedChar);
        if (fixed_token) {
            pending_fixed_value_ += fixed_token->value;
            continue;
        }
        // "Let open token be the result of running try to consume a token given parser and
        // "open". If open token is not null: let prefix be the result of running consume text;
        // set name token to the result of running try to consume a token given parser and
        // "name"; set regexp or wildcard token to the result of running try to consume a regexp
        // or wildcard token given parser and name token; let suffix be the result of running
        // consume text; run consume a required token given parser and "close"; set modifier
        // token to the result of running try to consume a modifier token; run add a part.
        // Continue."
        if (try_consume(TokenType::Open)) {
            std::string prefix = consume_text();
            name_token = try_consume(TokenType::Name);
            regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
            std::string suffix = consume_text();
            if (!try_consume(TokenType::Close)) return fail("a \"{\" has no matching \"}\"");
            const PatternToken* modifier_token = try_consume_modifier();
            Result<void> added = add_part(std::move(prefix), name_token, regexp_or_wildcard_token,
                                          suffix, modifier_token);
            if (!added) return added.error();
            continue;
        }
        // "Run maybe add a part from the pending fixed value given parser. Run consume a
        // required token given parser and "end"."
        if (Result<void> added = maybe_add_part_from_pending_fixed_value(); !added)
            return added.error();
        if (!try_consume(TokenType::End)) {
            return fail("unexpected \"" + tokens_[index_].value + "\" in a pattern");
        }
    }
    return std::move(parts_);
}

Result<void> PatternParser::maybe_add_part_from_pending_fixed_value() {
    // "If parser's pending fixed value is the empty string, then return. Let encoded value be
    // the result of running parser's encoding callback given parser's pending fixed value. Set
    // parser's pending fixed value to the empty string. Let part be a new part whose type is
    // "fixed-text", value is encoded value, and modifier is "none". Append part to parser's
    // part list."
    if (pending_fixed_value_.empty()) return {};
    Result<std::string> encoded = encode_(pending_fixed_value_);
    if (!encoded) return encoded.error();
    pending_fixed_value_.clear();
    parts_.push_back(
        Part{PartType::FixedText, std::move(*encoded), PartModifier::None, {}, {}, {}});
    return {};
}

Result<void> PatternParser::add_part(std::string prefix, const PatternToken* name_token,
                                     const PatternToken* regexp_or_wildcard_token,
                                     std::string_view suffix, const PatternToken* modifier_token) {
    // "Let modifier be "none". If modifier token is not null: "?" gives "optional", "*"
    // "zero-or-more", "+" "one-or-more"."
    PartModifier modifier = PartModifier::None;
    if (modifier_token) {
        if (modifier_token->value == "?") modifier = PartModifier::Optional;
        if (modifier_token->value == "*") modifier = PartModifier::ZeroOrMore;
        if (modifier_token->value == "+") modifier = PartModifier::OneOrMore;
    }
    // "If name token is null and regexp or wildcard token is null and modifier is "none":
    // append prefix to the end of parser's pending fixed value. Return."
    if (!name_token && !regexp_or_wildcard_token && modifier == PartModifier::None) {
        pending_fixed_value_ += prefix;
        return {};
    }
    // "Run maybe add a part from the pending fixed value given parser."
    if (Result<void> added = maybe_add_part_from_pending_fixed_value(); !added) return added;
    // "If name token is null and regexp or wildcard token is null: assert suffix is the empty
    // string; if prefix is the empty string, then return; let encoded value be the result of
    // running parser's encoding callback given prefix; let part be a new part whose type is
    // "fixed-text", value is encoded value, and modifier is modifier. Append part. Return."
    if (!name_token && !regexp_or_wildcard_token) {
        if (prefix.empty()) return {};
        Result<std::string> encoded = encode_(prefix);
        if (!encoded) return encoded.error();
        parts_.push_back(Part{PartType::FixedText, std::move(*encoded), modifier, {}, {}, {}});
        return {};
    }
    // "Let regexp value be the empty string. If regexp or wildcard token is null, set regexp
    // value to parser's segment wildcard regexp. Otherwise, if regexp or wildcard token's type
    // is "asterisk", set regexp value to the full wildcard regexp value. Otherwise, set regexp
    // value to regexp or wildcard token's value."
    std::string regexp_value;
    if (!regexp_or_wildcard_token) {
        regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
        regexp_value = kFullWildcardRegexp;
    } else {
        regexp_value = regexp_or_wildcard_token->value;
    }
    // "Let type be "regexp". If regexp value is parser's segment wildcard regexp: set type to
    // "segment-wildcard" and regexp value to the empty string. Otherwise, if regexp value is the
    // full wildcard regexp value: set type to "full-wildcard" and regexp value to the empty
    // string."
    PartType type = PartType::Regexp;
    if (regexp_value == segment_wildcard_regexp_) {
        type = PartType::SegmentWildcard;
        regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
        type = PartType::FullWildcard;
        regexp_value.clear();
    }
    // "Let name be the empty string. If name token is not null, set name to name token's value.
    // Otherwise, if regexp or wildcard token is not null: set name to parser's next numeric
    // name, serialized; increment parser's next numeric name by 1. If the result of running is
    // a duplicate name given parser and name is true, then throw a TypeError."
    std::string name;
    if (name_token) {
        name = name_token->value;
    } else {
        name = std::to_string(next_numeric_name_++);
    }
    for (const Part& part : parts_) {
        if (part.name == name) return fail("the group name \"" + name + "\" is used twice");
    }
    // "Let encoded prefix be the result of running the encoding callback given prefix. Let
    // encoded suffix be the result of running the encoding callback given suffix. Let part be a
    // new part whose type is type, value is regexp value, modifier is modifier, name is name,
    // prefix is encoded prefix, and suffix is encoded suffix. Append part."
    Result<std::string> encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    Result<std::string> encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
}

}  // namespace

std::string segment_wildcard_regexp(PatternOptions options) {
    // "Let result be "[^". Append the result of running escape a regexp string given options's
    // delimiter code point to the end of result. Append "]+?" to the end of result."
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string escape_pattern_string(std::string_view input) {
    std::string result;
    for (char c : input) {
        if (std::string_view{"+*?:{}()\\"}.find(c) != std::string_view::npos)
            result.push_back('\\');
        result.push_back(c);
    }
    return result;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, PatternOptions options,
                                               EncodingCallback encode) {
    Result<std::vector<PatternToken>> tokens = tokenize(input, TokenizePolicy::Strict);
    if (!tokens) return tokens.error();
    return PatternParser(std::move(*tokens), options, encode).run();
}

// Generate a pattern string.
std::string generate_pattern_string(const std::vector<Part>& parts, PatternOptions options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        // "If part's type is "fixed-text": if part's modifier is "none", append the result of
        // running escape a pattern string given part's value; otherwise append "{", the escaped
        // value, "}" and the modifier. Continue."
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_pattern_string(part.value);
            } else {
                result += "{" + escape_pattern_string(part.value) + "}";
                result += modifier_text(part.modifier);
            }
            continue;
        }
        // "Let custom name be true if part's name[0] is not an ASCII digit; otherwise false.
        // Let needs grouping be true if at least one of the following are true, otherwise let it
        // be false: part's suffix is not the empty string; part's prefix is not the empty string
        // and is not options's prefix code point."
        const bool custom_name = !is_ascii_digit(part.name[0]);
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // "If all of the following are true: needs grouping is false; custom name is true;
        // part's type is "segment-wildcard"; part's modifier is "none"; next part is not null;
        // next part's prefix is the empty string; next part's suffix is the empty string; then:
        // if next part's type is "fixed-text", set needs grouping to true if the result of
        // running is a valid name code point given next part's value's first code point and
        // the boolean false is true; otherwise, set needs grouping to true if next part's
        // name[0] is an ASCII digit."
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
            part.modifier == PartModifier::None && next && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::FixedText) {
                needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
            } else {
                needs_grouping = is_ascii_digit(next->name[0]);
            }
        }
        // "If all of the following are true: needs grouping is false; part's prefix is the empty
        // string; previous part is not null; previous part's type is "fixed-text"; previous
        // part's value's last code point is options's prefix code point; then set needs grouping
        // to true."
        if (!needs_grouping && part.prefix.empty() && previous &&
            previous->type == PartType::FixedText && !options.prefix.empty() &&
            previous->value.ends_with(options.prefix)) {
            needs_grouping = true;
        }
        // "If needs grouping is true, then append "{" to the end of result. Append the result of
        // running escape a pattern string given part's prefix. If custom name is true: append
        // ":" and part's name."
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        // "If part's type is "regexp", then append "(", part's value and ")". Otherwise, if
        // part's type is "segment-wildcard" and custom name is false: append "(", the segment
        // wildcard regexp and ")". Otherwise, if part's type is "full-wildcard": if custom name
        // is false and one of the following is true: previous part is null; previous part's type
        // is "fixed-text"; previous part's modifier is not "none"; needs grouping is true; part's
        // prefix is not the empty string; then append "*"; otherwise append "(", the full
        // wildcard regexp value and ")"."
        if (part.type == PartType::Regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::FullWildcard) {
            if (!custom_name && (!previous || previous->type == PartType::FixedText ||
                                 previous->modifier != PartModifier::None || needs_grouping ||
                                 !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(kFullWildcardRegexp) + ")";
            }
        }
        // "If all of the following are true: part's type is "segment-wildcard"; custom name is
        // true; part's suffix is not the empty string; the result of running is a valid name
        // code point given part's suffix's first code point and the boolean false is true; then
        // append U+005C (\) to the end of result."
        if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
            is_valid_name_code_point(first_code_point(part.suffix), false)) {
            result += "\\";
        }
        // "Append the result of running escape a pattern string given part's suffix. If needs
        // grouping is true, then append "}". Append the result of running convert a modifier to
        // a string given part's modifier."
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        result += modifier_text(part.modifier);
    }
    return result;
}

}  // namespace pennon::url
