#include "url/pattern_tokenizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pennon::url {
namespace {

class Tokenizer {
  public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    Result<std::vector<PatternToken>> run();

  private:
    // "Seek and get the next code point": reads the code point at `index` into code_point_ and
    // sets next_index_ past it. Ill-formed UTF-8 reads as U+FFFD.
    void seek_and_get_next_code_point(std::size_t index) {
        next_index_ = index;
        get_next_code_point();
    }
    void get_next_code_point() {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input_.data());
        std::int32_t i = static_cast<std::int32_t>(next_index_);
        UChar32 c;
        U8_NEXT(bytes, i, static_cast<std::int32_t>(input_.size()), c);
        code_point_ = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        next_index_ = static_cast<std::size_t>(i);
    }

    // "Add a token": the token's value is input[value_position, value_position + value_length);
    // the tokenizer's index moves to next_position.
    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        tokens_.push_back({type, index_, std::string(input_.substr(value_position, value_length))});
        index_ = next_position;
    }
    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }
    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index_, index_);
    }

    // "Process a tokenizing error": strict tokenizing fails; lenient tokenizing keeps the text
    // as an invalid-char token.
    bool process_tokenizing_error(std::size_t next_position, std::size_t value_position) {
        if (policy_ == TokenizePolicy::Strict) return false;
        add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
        return true;
    }

    enum class Step { Continue, Failed };
    Step name();
    Step regexp();

    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<PatternToken> tokens_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
    std::string error_;
};

Result<std::vector<PatternToken>> Tokenizer::run() {
    // "While tokenizer's index is less than tokenizer's input's code point length:"
    while (index_ < input_.size()) {
        seek_and_get_next_code_point(index_);
        Step step = Step::Continue;
        switch (code_point_) {
            case U'*':
                add_token_with_default_position_and_length(TokenType::Asterisk);
                break;
            case U'+':
            case U'?':
                add_token_with_default_position_and_length(TokenType::OtherModifier);
                break;
            case U'{':
                add_token_with_default_position_and_length(TokenType::Open);
                break;
            case U'}':
                add_token_with_default_position_and_length(TokenType::Close);
                break;
            case U'\\': {
                // "If tokenizer's index is equal to tokenizer's input's code point length − 1:
                // run process a tokenizing error given tokenizer, tokenizer's next index, and
                // tokenizer's index. Continue. Let escaped index be tokenizer's next index. Run
                // get the next code point. Run add a token with default length given tokenizer,
                // "escaped-char", tokenizer's next index, and escaped index."
                if (index_ == input_.size() - 1) {
                    if (!process_tokenizing_error(next_index_, index_)) {
                        error_ = "a pattern ends in \"\\\"";
                        step = Step::Failed;
                    }
                    break;
                }
                std::size_t escaped_index = next_index_;
                get_next_code_point();
                add_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
                break;
            }
            case U':':
                step = name();
                break;
            case U'(':
                step = regexp();
                break;
            default:
                add_token_with_default_position_and_length(TokenType::Char);
                break;
        }
        if (step == Step::Failed) return fail(error_);
    }
    // "Run add a token with default length given tokenizer, "end", tokenizer's index, and
    // tokenizer's index."
    add_token_with_default_length(TokenType::End, index_, index_);
    return std::move(tokens_);
}

// ":" followed by a name.
Tokenizer::Step Tokenizer::name() {
    // "Let name position be tokenizer's next index. Let name start be name position. While name
    // position is less than tokenizer's input's code point length: run seek and get the next
    // code point given tokenizer and name position; let first code point be true if name
    // position equals name start and false otherwise; let valid code point be the result of
    // running is a valid name code point given tokenizer's code point and first code point; if
    // valid code point is false break; set name position to tokenizer's next index."
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
        seek_and_get_next_code_point(name_position);
        if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
        name_position = next_index_;
    }
    // "If name position is less than or equal to name start: run process a tokenizing error
    // given tokenizer, name start, and tokenizer's index. Continue."
    if (name_position <= name_start) {
        if (process_tokenizing_error(name_start, index_)) return Step::Continue;
        error_ = "a \":\" is not followed by a group name";
        return Step::Failed;
    }
    // "Run add a token with default length given tokenizer, "name", name position, and name
    // start."
    add_token_with_default_length(TokenType::Name, name_position, name_start);
    return Step::Continue;
}

// "(" followed by a regular expression and its ")".
Tokenizer::Step Tokenizer::regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    auto error = [&](std::string text) {
        if (process_tokenizing_error(regexp_start, index_)) return Step::Continue;
        error_ = std::move(text);
        return Step::Failed;
    };
    while (regexp_position < input_.size()) {
        // "Run seek and get the next code point given tokenizer and regexp position. If the
        // result of running is ASCII given tokenizer's code point is false: process a
        // tokenizing error; set error to true; break."
        seek_and_get_next_code_point(regexp_position);
        if (code_point_ > 0x7F) return error("a regular expression holds a non-ASCII character");
        // "If regexp position equals regexp start and tokenizer's code point is U+003F (?):
        // process a tokenizing error; break."
        if (regexp_position == regexp_start && code_point_ == U'?') {
            return error("a regular expression starts with \"?\"");
        }
        if (code_point_ == U'\\') {
            // "If regexp position equals tokenizer's input's code point length − 1: error. Run
            // get the next code point. If the result of running is ASCII given tokenizer's code
            // point is false: error. Set regexp position to tokenizer's next index. Continue."
            if (regexp_position == input_.size() - 1)
                return error("a regular expression ends in \"\\\"");
            get_next_code_point();
            if (code_point_ > 0x7F)
                return error("a regular expression holds a non-ASCII character");
            regexp_position = next_index_;
            continue;
        }
        if (code_point_ == U')') {
            // "Decrement depth by 1. If depth is 0: set regexp position to tokenizer's next
            // index. Break."
            if (--depth == 0) {
                regexp_position = next_index_;
                break;
            }
        } else if (code_point_ == U'(') {
            // "Increment depth by 1. If regexp position equals tokenizer's input's code point
            // length − 1: error. Let temporary position be tokenizer's next index. Run get the
            // next code point. If tokenizer's code point is not U+003F (?): error. Set
            // tokenizer's next index to temporary position."
            ++depth;
            if (regexp_position == input_.size() - 1)
                return error("a regular expression ends in \"(\"");
            std::size_t temporary_position = next_index_;
            get_next_code_point();
            if (code_point_ != U'?') return error("a regular expression holds a capturing group");
            next_index_ = temporary_position;
        }
        // "Set regexp position to tokenizer's next index."
        regexp_position = next_index_;
    }
    // "If depth is not zero: process a tokenizing error given tokenizer, regexp start, and
    // tokenizer's index. Continue."
    if (depth != 0) return error("a regular expression has no closing \")\"");
    // "Let regexp length be regexp position − regexp start − 1. If regexp length is zero:
    // process a tokenizing error. Continue."
    std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return error("a regular expression is empty");
    // "Run add a token given tokenizer, "regexp", regexp position, regexp start, and regexp
    // length."
    add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
    return Step::Continue;
}

}  // namespace

bool is_valid_name_code_point(char32_t code_point, bool first) {
    // "If first is true return the result of checking if code point is contained in the
    // IdentifierStart set of code points. Otherwise return the result of checking if code point
    // is contained in the IdentifierPart set of code points." (ECMAScript: ID_Start, "$" and "_";
    // ID_Continue, "$", ZWNJ and ZWJ.)
    auto c = static_cast<UChar32>(code_point);
    if (code_point == U'$') return true;
    if (first) return code_point == U'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
    return code_point == U'\u200C' || code_point == U'\u200D' ||
           u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

Result<std::vector<PatternToken>> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace pennon::url
