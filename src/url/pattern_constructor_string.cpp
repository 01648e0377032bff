// The constructor string parser: "https://example.com/*" becomes the init {protocol "https",
// hostname "example.com", port "", pathname "/*"}.
#include <optional>

#include "url/pattern_canonicalize.h"
#include "url/pattern_init.h"
#include "url/pattern_tokenizer.h"

namespace pennon::url {
namespace {

enum class State {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done,
};

class ConstructorStringParser {
  public:
    ConstructorStringParser(std::string_view input, std::vector<PatternToken> tokens)
        : input_(input), tokens_(std::move(tokens)) {}

    Result<UrlPatternInit> run();

  private:
    std::optional<std::string>* component(State state) {
        switch (state) {
            case State::Protocol:
                return &result_.protocol;
            case State::Username:
                return &result_.username;
            case State::Password:
                return &result_.password;
            case State::Hostname:
                return &result_.hostname;
            case State::Port:
                return &result_.port;
            case State::Pathname:
                return &result_.pathname;
            case State::Search:
                return &result_.search;
            case State::Hash:
                return &result_.hash;
            default:
                return nullptr;
        }
    }

    void change_state(State new_state, std::size_t skip);
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }
    // "Get a safe token": the token at index, or the last token (always "end") past the list.
    const PatternToken& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // "Is a non-special pattern char": the token at index is value, written as plain text.
    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const PatternToken& token = safe_token(index);
        return token.value == value &&
               (token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
                token.type == TokenType::InvalidChar);
    }
    bool is_char(std::string_view value) const {
        return is_non_special_pattern_char(token_index_, value);
    }
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index_ + 1, "/") &&
               is_non_special_pattern_char(token_index_ + 2, "/");
    }
    bool is_search_prefix() const;
    // "Make a component string": the input from the component start token to the current one.
    std::string make_component_string() const {
        std::size_t start = safe_token(component_start_).index;
        std::size_t end = tokens_[token_index_].index;
        return std::string(input_.substr(start, end - start));
    }
    Result<void> compute_protocol_matches_special_scheme();

    std::string_view input_;
    std::vector<PatternToken> tokens_;
    UrlPatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    std::size_t token_increment_ = 1;
    std::size_t group_depth_ = 0;
    int hostname_ipv6_bracket_depth_ = 0;
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::Init;
};

bool ConstructorStringParser::is_search_prefix() const {
    // "1. If result of running is a non-special pattern char given parser, parser's token
    // index and "?" is true, then return true. 2. If parser's token list[parser's token index]'s
    // value is not "?", then return false. 3. Let previous index be parser's token index − 1.
    // 4. If previous index is less than 0, then return true. 5. Let previous token be the result
    // of running get a safe token given parser and previous index. 6. If any of the following
    // are true, then return false: previous token's type is "name", "regexp", "close" or
    // "asterisk". 7. Return true."
    if (is_char("?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::Name && previous != TokenType::Regexp &&
           previous != TokenType::Close && previous != TokenType::Asterisk;
}

void ConstructorStringParser::change_state(State new_state, std::size_t skip) {
    // "1. If parser's state is not "init", not "authority", and not "done", then set parser's
    // result[parser's state] to the result of running make a component string given parser."
    if (std::optional<std::string>* slot = component(state_)) *slot = make_component_string();
    // "2. If parser's state is not "init" and new state is not "done", then:"
    if (state_ != State::Init && new_state != State::Done) {
        auto among = [](State state, State first, State last) {
            return state >= first && state <= last;
        };
        // "1. If parser's state is "protocol", "authority", "username", or "password"; new state
        // is "port", "pathname", "search", or "hash"; and parser's result["hostname"] does not
        // exist, then set parser's result["hostname"] to the empty string."
        if (among(state_, State::Protocol, State::Password) &&
            among(new_state, State::Port, State::Hash) && !result_.hostname) {
            result_.hostname = "";
        }
        // "2. If parser's state is "protocol", "authority", "username", "password", "hostname",
        // or "port"; new state is "search" or "hash"; and parser's result["pathname"] does not
        // exist, then: if parser's protocol matches a special scheme flag is true, then set
        // parser's result["pathname"] to "/"; otherwise, set it to the empty string."
        if (among(state_, State::Protocol, State::Port) &&
            among(new_state, State::Search, State::Hash) && !result_.pathname) {
            result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
        }
        // "3. If parser's state is "protocol", "authority", "username", "password", "hostname",
        // "port", or "pathname"; new state is "hash"; and parser's result["search"] does not
        // exist, then set parser's result["search"] to the empty string."
        if (among(state_, State::Protocol, State::Pathname) && new_state == State::Hash &&
            !result_.search) {
            result_.search = "";
        }
    }
    // "3. Set parser's state to new state. 4. Increment parser's token index by skip. 5. Set
    // parser's component start to parser's token index. 6. Set parser's token increment to 0."
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
}

Result<void> ConstructorStringParser::compute_protocol_matches_special_scheme() {
    // "1. Let protocol string be the result of running make a component string given parser.
    // 2. Let protocol component be the result of compiling a component given protocol string,
    // canonicalize a protocol, and default options. 3. If the result of running protocol
    // component matches a special scheme given protocol component is true, then set parser's
    // protocol matches a special scheme flag to true."
    Result<PatternComponent> protocol =
        PatternComponent::compile(make_component_string(), canonicalize_protocol, kDefaultOptions);
    if (!protocol) return protocol.error();
    if (matches_special_scheme(*protocol)) protocol_matches_special_scheme_ = true;
    return {};
}

Result<UrlPatternInit> ConstructorStringParser::run() {
    // "While parser's token index is less than parser's token list size:"
    while (token_index_ < tokens_.size()) {
        // "1. Set parser's token increment to 1."
        token_increment_ = 1;
        // "2. If parser's token list[parser's token index]'s type is "end" then:"
        if (tokens_[token_index_].type == TokenType::End) {
            if (state_ == State::Init) {
                // "1. If parser's state is "init": run rewind; if the result of running is a
                // hash prefix is true, run change state given "hash" and 1; otherwise if it is a
                // search prefix, change state given "search" and 1; otherwise change state given
                // "pathname" and 0. Increment parser's token index by parser's token increment.
                // Continue."
                rewind();
                if (is_char("#")) {
                    change_state(State::Hash, 1);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else {
                    change_state(State::Pathname, 0);
                }
                token_index_ += token_increment_;
                continue;
            }
            if (state_ == State::Authority) {
                // "2. If parser's state is "authority": run rewind and set state given parser
                // and "hostname". Increment parser's token index by parser's token increment.
                // Continue."
                rewind_and_set_state(State::Hostname);
                token_index_ += token_increment_;
                continue;
            }
            // "3. Run change state given parser, "done" and 0. 4. Break."
            change_state(State::Done, 0);
            break;
        }
        // "3. If the result of running is a group open given parser is true: increment parser's
        // group depth by 1; increment parser's token index by parser's token increment;
        // continue."
        if (tokens_[token_index_].type == TokenType::Open) {
            ++group_depth_;
            token_index_ += token_increment_;
            continue;
        }
        // "4. If parser's group depth is greater than 0: if the result of running is a group
        // close given parser is true, then decrement parser's group depth by 1; otherwise:
        // increment parser's token index by parser's token increment; continue."
        if (group_depth_ > 0) {
            if (tokens_[token_index_].type == TokenType::Close) {
                --group_depth_;
            } else {
                token_index_ += token_increment_;
                continue;
            }
        }
        // "5. Switch on parser's state and run the associated steps:"
        switch (state_) {
            case State::Init:
                // "If the result of running is a protocol suffix given parser is true: run
                // rewind and set state given parser and "protocol"."
                if (is_char(":")) rewind_and_set_state(State::Protocol);
                break;
            case State::Protocol:
                // "If the result of running is a protocol suffix given parser is true: run
                // compute protocol matches a special scheme flag; let next state be "pathname";
                // let skip be 1; if the result of running next is authority slashes is true:
                // set next state to "authority" and skip to 3; otherwise, if parser's protocol
                // matches a special scheme flag is true, then set next state to "authority".
                // Run change state given parser, next state, and skip."
                if (is_char(":")) {
                    if (Result<void> computed = compute_protocol_matches_special_scheme();
                        !computed) {
                        return computed.error();
                    }
                    State next_state = State::Pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next_state = State::Authority;
                        skip = 3;
                    } else if (protocol_matches_special_scheme_) {
                        next_state = State::Authority;
                    }
                    change_state(next_state, skip);
                }
                break;
            case State::Authority:
                // "If the result of running is an identity terminator given parser is true, then
                // run rewind and set state given parser and "username". Otherwise, if any of the
                // following are true: is a pathname start, is a search prefix, is a hash prefix;
                // then run rewind and set state given parser and "hostname"."
                if (is_char("@")) {
                    rewind_and_set_state(State::Username);
                } else if (is_char("/") || is_search_prefix() || is_char("#")) {
                    rewind_and_set_state(State::Hostname);
                }
                break;
            case State::Username:
                // "If is a password prefix: change state given "password" and 1. Otherwise, if
                // is an identity terminator: change state given "hostname" and 1."
                if (is_char(":")) {
                    change_state(State::Password, 1);
                } else if (is_char("@")) {
                    change_state(State::Hostname, 1);
                }
                break;
            case State::Password:
                // "If is an identity terminator: change state given "hostname" and 1."
                if (is_char("@")) change_state(State::Hostname, 1);
                break;
            case State::Hostname:
                // "If is an IPv6 open: increment hostname IPv6 bracket depth. Otherwise, if is an
                // IPv6 close: decrement it. Otherwise, if is a port prefix and hostname IPv6
                // bracket depth is zero: change state given "port" and 1. Otherwise, if is a
                // pathname start: change state given "pathname" and 0. Otherwise, if is a search
                // prefix: change state given "search" and 1. Otherwise, if is a hash prefix:
                // change state given "hash" and 1."
                if (is_char("[")) {
                    ++hostname_ipv6_bracket_depth_;
                } else if (is_char("]")) {
                    --hostname_ipv6_bracket_depth_;
                } else if (is_char(":") && hostname_ipv6_bracket_depth_ == 0) {
                    change_state(State::Port, 1);
                } else if (is_char("/")) {
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_char("#")) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Port:
                // "If is a pathname start: change state given "pathname" and 0. Otherwise, if is
                // a search prefix: "search" and 1. Otherwise, if is a hash prefix: "hash" and 1."
                if (is_char("/")) {
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_char("#")) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Pathname:
                // "If is a search prefix: "search" and 1. Otherwise, if is a hash prefix: "hash"
                // and 1."
                if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_char("#")) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Search:
                // "If is a hash prefix: change state given "hash" and 1."
                if (is_char("#")) change_state(State::Hash, 1);
                break;
            case State::Hash:
            case State::Done:
                break;
        }
        // "6. Increment parser's token index by parser's token increment."
        token_index_ += token_increment_;
    }
    // "3. If parser's result contains "hostname" and not "port", then set parser's
    // result["port"] to the empty string."
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
}

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
    Result<std::vector<PatternToken>> tokens = tokenize(input, TokenizePolicy::Lenient);
    if (!tokens) return tokens.error();
    return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace pennon::url
