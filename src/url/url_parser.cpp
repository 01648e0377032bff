#include "url/url_parser.h"

#include <algorithm>
#include <limits>

#include "text/utf8_lossy.h"
#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace pennon::url {
namespace {

bool is_c0_control_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// "A single-dot URL path segment is a URL path segment that is "." or an ASCII case-insensitive
// match for "%2e"."
bool is_single_dot(std::string_view segment) {
    return segment == "." || (segment.size() == 3 && segment[0] == '%' && segment[1] == '2' &&
                              ascii_lower(segment[2]) == 'e');
}

// "A double-dot URL path segment is a URL path segment that is ".." or an ASCII case-insensitive
// match for ".%2e", "%2e.", or "%2e%2e"."
bool is_double_dot(std::string_view segment) {
    auto is_dot = [](std::string_view part) { return part == "." || is_single_dot(part); };
    if (segment.size() == 2) return segment == "..";
    if (segment.size() == 4) {
        return (is_dot(segment.substr(0, 1)) && is_dot(segment.substr(1))) ||
               (is_dot(segment.substr(0, 3)) && is_dot(segment.substr(3)));
    }
    return segment.size() == 6 && is_dot(segment.substr(0, 3)) && is_dot(segment.substr(3));
}

// To shorten a url's path.
void shorten_path(UrlRecord& url) {
    // "3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive
    // letter, then return. 4. Remove path's last item, if any."
    if (url.scheme == "file" && url.path.size() == 1 &&
        is_normalized_windows_drive_letter(url.path[0])) {
        return;
    }
    if (!url.path.empty()) url.path.pop_back();
}

class Parser {
  public:
    Parser(std::string_view input, const UrlRecord* base, UrlRecord& url,
           std::optional<ParserState> state_override)
        : input_(input),
          base_(base),
          url_(url),
          state_override_(state_override),
          state_(state_override.value_or(ParserState::SchemeStart)),
          special_(url.is_special()),
          file_(url.scheme == "file") {}

    Result<void> run();

  private:
    // What a state's step asks of the machine: go on, stop with success ("return"), or stop with
    // a failure whose text is in error_.
    enum class Outcome { Next, Done, Failed };

    Outcome failure(std::string_view text) {
        error_ = fail(std::string(text));
        return Outcome::Failed;
    }
    bool eof() const { return pointer_ >= static_cast<std::ptrdiff_t>(input_.size()); }
    char c() const { return eof() ? '\0' : input_[static_cast<std::size_t>(pointer_)]; }
    std::string_view remaining() const {
        return eof() ? std::string_view{} : input_.substr(static_cast<std::size_t>(pointer_) + 1);
    }
    std::string_view from_pointer() const {
        return eof() ? std::string_view{} : input_.substr(static_cast<std::size_t>(pointer_));
    }
    bool overridden() const { return state_override_.has_value(); }
    // The scheme's kind is asked for at nearly every code point, so it is kept at hand.
    void set_scheme(std::string scheme) {
        url_.scheme = std::move(scheme);
        special_ = url_.is_special();
        file_ = url_.scheme == "file";
    }
    // "c is U+002F (/)", or "url is special and c is U+005C (\)".
    bool is_slash() const { return !eof() && (c() == '/' || (special_ && c() == '\\')); }
    bool ends_authority() const { return eof() || is_slash() || c() == '?' || c() == '#'; }
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    Outcome step();
    Outcome scheme_start();
    Outcome scheme();
    Outcome no_scheme();
    Outcome special_relative_or_authority();
    Outcome path_or_authority();
    Outcome relative();
    Outcome relative_slash();
    Outcome special_authority_slashes();
    Outcome special_authority_ignore_slashes();
    Outcome authority();
    Outcome host();
    Outcome port();
    Outcome file();
    Outcome file_slash();
    Outcome file_host();
    Outcome path_start();
    Outcome path();
    Outcome opaque_path();
    Outcome query();
    Outcome fragment();

    std::string_view input_;
    const UrlRecord* base_;
    UrlRecord& url_;
    std::optional<ParserState> state_override_;
    ParserState state_;
    bool special_;
    bool file_;
    std::ptrdiff_t pointer_ = 0;
    std::string buffer_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    Error error_;
};

// "Keep running the following state machine by switching on state. If after a run pointer
// points to the EOF code point, go to the next step. Otherwise, increase pointer by 1 and
// continue with the state machine."
Result<void> Parser::run() {
    for (;; ++pointer_) {
        switch (step()) {
            case Outcome::Next:
                break;
            case Outcome::Done:
                return {};
            case Outcome::Failed:
                return error_;
        }
        if (eof()) return {};
    }
}

Parser::Outcome Parser::step() {
    switch (state_) {
        case ParserState::SchemeStart:
            return scheme_start();
        case ParserState::Scheme:
            return scheme();
        case ParserState::NoScheme:
            return no_scheme();
        case ParserState::SpecialRelativeOrAuthority:
            return special_relative_or_authority();
        case ParserState::PathOrAuthority:
            return path_or_authority();
        case ParserState::Relative:
            return relative();
        case ParserState::RelativeSlash:
            return relative_slash();
        case ParserState::SpecialAuthoritySlashes:
            return special_authority_slashes();
        case ParserState::SpecialAuthorityIgnoreSlashes:
            return special_authority_ignore_slashes();
        case ParserState::Authority:
            return authority();
        case ParserState::Host:
        case ParserState::Hostname:
            return host();
        case ParserState::Port:
            return port();
        case ParserState::File:
            return file();
        case ParserState::FileSlash:
            return file_slash();
        case ParserState::FileHost:
            return file_host();
        case ParserState::PathStart:
            return path_start();
        case ParserState::Path:
            return path();
        case ParserState::OpaquePath:
            return opaque_path();
        case ParserState::Query:
            return query();
        case ParserState::Fragment:
            return fragment();
    }
    return Outcome::Next;
}

Parser::Outcome Parser::scheme_start() {
    // "1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
    //  2. Otherwise, if state override is not given, set state to no scheme state and decrease
    // pointer by 1."
    if (!eof() && is_ascii_alpha(c())) {
        buffer_.push_back(ascii_lower(c()));
        state_ = ParserState::Scheme;
    } else {
        state_ = ParserState::NoScheme;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::scheme() {
    // "1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
    // lowercased, to buffer."
    if (!eof() && (is_ascii_alphanumeric(c()) || c() == '+' || c() == '-' || c() == '.')) {
        buffer_.push_back(ascii_lower(c()));
        return Outcome::Next;
    }
    // "3. Otherwise, if state override is not given, set buffer to the empty string, state to no
    // scheme state, and start over (from the first code point in input)."
    if (eof() || c() != ':') {
        buffer_.clear();
        state_ = ParserState::NoScheme;
        pointer_ = -1;
        return Outcome::Next;
    }
    // "2. Otherwise, if c is U+003A (:), then: set url's scheme to buffer; set buffer to the
    // empty string."
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (file_) {
        // "5. If url's scheme is "file", then set state to file state."
        state_ = ParserState::File;
    } else if (special_ && base_ && base_->scheme == url_.scheme) {
        // "6. Otherwise, if url is special, base is non-null, and base's scheme is url's scheme:
        // set state to special relative or authority state."
        state_ = ParserState::SpecialRelativeOrAuthority;
    } else if (special_) {
        // "7. Otherwise, if url is special, set state to special authority slashes state."
        state_ = ParserState::SpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
        // "8. Otherwise, if remaining starts with an U+002F (/), set state to path or authority
        // state and increase pointer by 1."
        state_ = ParserState::PathOrAuthority;
        ++pointer_;
    } else {
        // "9. Otherwise, set url's path to the empty string and set state to opaque path state."
        url_.opaque_path.emplace();
        state_ = ParserState::OpaquePath;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::no_scheme() {
    // "1. If base is null, or base has an opaque path and c is not U+0023 (#),
    // missing-scheme-non-relative-URL validation error, return failure."
    if (!base_ || (base_->has_opaque_path() && c() != '#')) {
        return failure(url_error::relative_without_base);
    }
    if (base_->has_opaque_path()) {
        // "2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to
        // base's scheme, url's path to base's path, url's query to base's query, url's fragment
        // to the empty string, and set state to fragment state."
        set_scheme(base_->scheme);
        url_.opaque_path = base_->opaque_path;
        url_.query = base_->query;
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    } else {
        // "3. Otherwise, if base's scheme is not "file", set state to relative state and
        // decrease pointer by 1. 4. Otherwise, set state to file state and decrease pointer."
        state_ = base_->scheme != "file" ? ParserState::Relative : ParserState::File;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::special_relative_or_authority() {
    // "1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1.
    //  2. Otherwise, set state to relative state and decrease pointer by 1."
    if (c() == '/' && !eof() && remaining().starts_with('/')) {
        state_ = ParserState::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
    } else {
        state_ = ParserState::Relative;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::path_or_authority() {
    // "1. If c is U+002F (/), then set state to authority state.
    //  2. Otherwise, set state to path state, and decrease pointer by 1."
    if (!eof() && c() == '/') {
        state_ = ParserState::Authority;
    } else {
        state_ = ParserState::Path;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::relative() {
    // "2. Set url's scheme to base's scheme.
    //  3. If c is U+002F (/), then set state to relative slash state.
    //  4. Otherwise, if url is special and c is U+005C (\), set state to relative slash state."
    set_scheme(base_->scheme);
    if (is_slash()) {
        state_ = ParserState::RelativeSlash;
        return Outcome::Next;
    }
    // "5. Otherwise: set url's username to base's username, url's password to base's password,
    // url's host to base's host, url's port to base's port, url's path to a clone of base's
    // path, and url's query to base's query."
    copy_authority_from_base();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c() == '?' && !eof()) {
        // "2. If c is U+003F (?), then set url's query to the empty string, and state to query
        // state."
        url_.query.emplace();
        state_ = ParserState::Query;
    } else if (c() == '#' && !eof()) {
        // "3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
        // fragment state."
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    } else if (!eof()) {
        // "4. Otherwise, if c is not the EOF code point: set url's query to null, shorten url's
        // path, set state to path state and decrease pointer by 1."
        url_.query.reset();
        shorten_path(url_);
        state_ = ParserState::Path;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::relative_slash() {
    // "1. If url is special and c is U+002F (/) or U+005C (\), then set state to special
    // authority ignore slashes state.
    //  2. Otherwise, if c is U+002F (/), then set state to authority state.
    //  3. Otherwise, set url's username to base's username, url's password to base's password,
    // url's host to base's host, url's port to base's port, state to path state, and then,
    // decrease pointer by 1."
    if (special_ && is_slash()) {
        state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    } else if (!eof() && c() == '/') {
        state_ = ParserState::Authority;
    } else {
        copy_authority_from_base();
        state_ = ParserState::Path;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::special_authority_slashes() {
    // "1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1.
    //  2. Otherwise, set state to special authority ignore slashes state and decrease pointer."
    if (!eof() && c() == '/' && remaining().starts_with('/')) {
        ++pointer_;
    } else {
        --pointer_;
    }
    state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    return Outcome::Next;
}

Parser::Outcome Parser::special_authority_ignore_slashes() {
    // "1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
    // decrease pointer by 1."
    if (eof() || (c() != '/' && c() != '\\')) {
        state_ = ParserState::Authority;
        --pointer_;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::authority() {
    if (!eof() && c() == '@') {
        // "2. If atSignSeen is true, then prepend "%40" to buffer. 3. Set atSignSeen to true.
        //  4. For each codePoint in buffer: if codePoint is U+003A (:) and passwordTokenSeen is
        // false, then set passwordTokenSeen to true and continue. Let encodedCodePoints be the
        // result of running UTF-8 percent-encode codePoint using the userinfo percent-encode set.
        // If passwordTokenSeen is true, then append encodedCodePoints to url's password.
        // Otherwise, append encodedCodePoints to url's username.
        //  5. Set buffer to the empty string."
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char code_point : buffer_) {
            if (code_point == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                                   static_cast<std::uint8_t>(code_point), EncodeSet::Userinfo);
        }
        buffer_.clear();
    } else if (ends_authority()) {
        // "1. If atSignSeen is true and buffer is the empty string, host-missing validation
        // error, return failure.
        //  2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
        // string, and set state to host state."
        if (at_sign_seen_ && buffer_.empty()) return failure(url_error::empty_host);
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = ParserState::Host;
    } else {
        // "3. Otherwise, append c to buffer."
        buffer_.push_back(c());
    }
    return Outcome::Next;
}

Parser::Outcome Parser::host() {
    const HostSyntax syntax = special_ ? HostSyntax::Special : HostSyntax::Opaque;
    // "1. If state override is given and url's scheme is "file", then decrease pointer by 1 and
    // set state to file host state."
    if (overridden() && file_) {
        --pointer_;
        state_ = ParserState::FileHost;
        return Outcome::Next;
    }
    if (!eof() && c() == ':' && !inside_brackets_) {
        // "2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
        //  1. If buffer is the empty string, host-missing validation error, return failure.
        //  2. If state override is given and state override is hostname state, then return
        // failure.
        //  3. Let host be the result of host parsing buffer with url is not special.
        //  4. If host is failure, then return failure.
        //  5. Set url's host to host, buffer to the empty string, and state to port state."
        if (buffer_.empty()) return failure(url_error::empty_host);
        if (state_override_ == ParserState::Hostname)
            return failure(url_error::invalid_domain_character);
        Result<Host> parsed = parse_host(buffer_, syntax);
        if (!parsed) return failure(parsed.error().text);
        url_.host = std::move(*parsed);
        buffer_.clear();
        state_ = ParserState::Port;
        return Outcome::Next;
    }
    if (ends_authority()) {
        // "3. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
        // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then decrease pointer
        // by 1, and then:
        //  1. If url is special and buffer is the empty string, host-missing validation error,
        // return failure.
        //  2. Otherwise, if state override is given, buffer is the empty string, and either url
        // includes credentials or url's port is non-null, return.
        //  3. Let host be the result of host parsing buffer with url is not special.
        //  4. If host is failure, then return failure.
        //  5. Set url's host to host, buffer to the empty string, and state to path start state.
        //  6. If state override is given, then return."
        --pointer_;
        if (special_ && buffer_.empty()) return failure(url_error::empty_host);
        if (overridden() && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
            return Outcome::Done;
        }
        Result<Host> parsed = parse_host(buffer_, syntax);
        if (!parsed) return failure(parsed.error().text);
        url_.host = std::move(*parsed);
        buffer_.clear();
        state_ = ParserState::PathStart;
        return overridden() ? Outcome::Done : Outcome::Next;
    }
    // "4. Otherwise: if c is U+005B ([), then set insideBrackets to true; if c is U+005D (]),
    // then set insideBrackets to false; append c to buffer."
    if (c() == '[') inside_brackets_ = true;
    if (c() == ']') inside_brackets_ = false;
    buffer_.push_back(c());
    return Outcome::Next;
}

Parser::Outcome Parser::port() {
    // "1. If c is an ASCII digit, append c to buffer."
    if (!eof() && is_ascii_digit(c())) {
        buffer_.push_back(c());
        return Outcome::Next;
    }
    // "2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
    // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); or state override is
    // given; then:"
    if (ends_authority() || overridden()) {
        // "1. If buffer is not the empty string: let port be the mathematical integer value that
        // is represented by buffer in radix-10; if port is greater than 2^16 − 1,
        // port-out-of-range validation error, return failure; set url's port to null, if port is
        // url's scheme's default port; otherwise to port; set buffer to the empty string; if
        // state override is given, then return."
        if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char digit : buffer_) {
                port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                if (port > 0xFFFF) return failure(url_error::invalid_port);
            }
            if (default_port(url_.scheme) == port) {
                url_.port.reset();
            } else {
                url_.port = static_cast<std::uint16_t>(port);
            }
            buffer_.clear();
            if (overridden()) return Outcome::Done;
        }
        // "2. If state override is given, then return failure.
        //  3. Set state to path start state and decrease pointer by 1."
        if (overridden()) return failure(url_error::invalid_port);
        state_ = ParserState::PathStart;
        --pointer_;
        return Outcome::Next;
    }
    // "3. Otherwise, port-invalid validation error, return failure."
    return failure(url_error::invalid_port);
}

Parser::Outcome Parser::file() {
    // "1. Set url's scheme to "file". 2. Set url's host to the empty string.
    //  3. If c is U+002F (/) or U+005C (\), then set state to file slash state."
    set_scheme("file");
    url_.host = Host{HostKind::Empty, {}};
    if (!eof() && (c() == '/' || c() == '\\')) {
        state_ = ParserState::FileSlash;
        return Outcome::Next;
    }
    if (base_ && base_->scheme == "file") {
        // "4. Otherwise, if base is non-null and base's scheme is "file": set url's host to
        // base's host, url's path to a clone of base's path, and url's query to base's query."
        url_.host = base_->host;
        url_.path = base_->path;
        url_.query = base_->query;
        if (!eof() && c() == '?') {
            url_.query.emplace();
            state_ = ParserState::Query;
        } else if (!eof() && c() == '#') {
            url_.fragment.emplace();
            state_ = ParserState::Fragment;
        } else if (!eof()) {
            // "4. Otherwise, if c is not the EOF code point: set url's query to null. If the code
            // point substring from pointer to the end of input does not start with a Windows
            // drive letter, then shorten url's path. Otherwise set url's path to « ». Set state
            // to path state and decrease pointer by 1."
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
                shorten_path(url_);
            } else {
                url_.path.clear();
            }
            state_ = ParserState::Path;
            --pointer_;
        }
        return Outcome::Next;
    }
    // "5. Otherwise, set state to path state, and decrease pointer by 1."
    state_ = ParserState::Path;
    --pointer_;
    return Outcome::Next;
}

Parser::Outcome Parser::file_slash() {
    // "1. If c is U+002F (/) or U+005C (\), then set state to file host state."
    if (!eof() && (c() == '/' || c() == '\\')) {
        state_ = ParserState::FileHost;
        return Outcome::Next;
    }
    // "2. Otherwise: if base is non-null and base's scheme is "file", then: set url's host to
    // base's host; if the code point substring from pointer to the end of input does not start
    // with a Windows drive letter and base's path[0] is a normalized Windows drive letter, then
    // append base's path[0] to url's path. Set state to path state, and decrease pointer by 1."
    if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
            is_normalized_windows_drive_letter(base_->path[0])) {
            url_.path.push_back(base_->path[0]);
        }
    }
    state_ = ParserState::Path;
    --pointer_;
    return Outcome::Next;
}

Parser::Outcome Parser::file_host() {
    if (!ends_authority() && c() != '\\') {
        // "2. Otherwise, append c to buffer."
        buffer_.push_back(c());
        return Outcome::Next;
    }
    // "1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
    // decrease pointer by 1 and then:"
    --pointer_;
    if (!overridden() && is_windows_drive_letter(buffer_)) {
        // "1. If state override is not given and buffer is a Windows drive letter, set state to
        // path state." (buffer is kept and used in the path state)
        state_ = ParserState::Path;
    } else if (buffer_.empty()) {
        // "2. Otherwise, if buffer is the empty string: set url's host to the empty string; if
        // state override is given, then return; set state to path start state."
        url_.host = Host{HostKind::Empty, {}};
        if (overridden()) return Outcome::Done;
        state_ = ParserState::PathStart;
    } else {
        // "3. Otherwise: let host be the result of host parsing buffer with url is not special;
        // if host is failure, then return failure; if host is "localhost", then set host to the
        // empty string; set url's host to host; if state override is given, then return; set
        // buffer to the empty string and state to path start state."
        Result<Host> parsed = parse_host(buffer_, HostSyntax::Special);
        if (!parsed) return failure(parsed.error().text);
        if (parsed->kind == HostKind::Domain && parsed->text == "localhost") {
            *parsed = Host{HostKind::Empty, {}};
        }
        url_.host = std::move(*parsed);
        if (overridden()) return Outcome::Done;
        buffer_.clear();
        state_ = ParserState::PathStart;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::path_start() {
    if (special_) {
        // "1. If url is special, then: set state to path state; if c is neither U+002F (/) nor
        // U+005C (\), then decrease pointer by 1."
        state_ = ParserState::Path;
        if (!is_slash()) --pointer_;
    } else if (!overridden() && !eof() && c() == '?') {
        // "2. Otherwise, if state override is not given and c is U+003F (?), set url's query to
        // the empty string and state to query state."
        url_.query.emplace();
        state_ = ParserState::Query;
    } else if (!overridden() && !eof() && c() == '#') {
        // "3. Otherwise, if state override is not given and c is U+0023 (#), set url's fragment
        // to the empty string and state to fragment state."
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    } else if (!eof()) {
        // "4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
        // U+002F (/), then decrease pointer by 1."
        state_ = ParserState::Path;
        if (c() != '/') --pointer_;
    } else if (overridden() && url_.has_null_host()) {
        // "5. Otherwise, if state override is given and url's host is null, append the empty
        // string to url's path."
        url_.path.emplace_back();
    }
    return Outcome::Next;
}

Parser::Outcome Parser::path() {
    // "2. Otherwise, run these steps: UTF-8 percent-encode c using the path percent-encode set
    // and append the result to buffer."
    const bool ends_query_or_path = !overridden() && !eof() && (c() == '?' || c() == '#');
    if (!eof() && !is_slash() && !ends_query_or_path) {
        append_percent_encoded(buffer_, static_cast<std::uint8_t>(c()), EncodeSet::Path);
        return Outcome::Next;
    }
    // "1. If one of the following is true: c is the EOF code point or U+002F (/); url is special
    // and c is U+005C (\); state override is not given and c is U+003F (?) or U+0023 (#); then:"
    if (is_double_dot(buffer_)) {
        // "2. If buffer is a double-dot URL path segment, then: shorten url's path; if neither c
        // is U+002F (/), nor url is special and c is U+005C (\), append the empty string to
        // url's path."
        shorten_path(url_);
        if (!is_slash()) url_.path.emplace_back();
    } else if (is_single_dot(buffer_)) {
        // "3. Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F
        // (/), nor url is special and c is U+005C (\), append the empty string to url's path."
        if (!is_slash()) url_.path.emplace_back();
    } else {
        // "4. Otherwise, if buffer is not a single-dot URL path segment, then: if url's scheme
        // is "file", url's path is empty, and buffer is a Windows drive letter, then replace the
        // second code point in buffer with U+003A (:); append buffer to url's path."
        if (file_ && url_.path.empty() && is_windows_drive_letter(buffer_)) {
            buffer_[1] = ':';
        }
        url_.path.push_back(std::move(buffer_));
    }
    // "5. Set buffer to the empty string.
    //  6. If c is U+003F (?), then set url's query to the empty string and state to query state.
    //  7. If c is U+0023 (#), then set url's fragment to the empty string and state to fragment
    // state."
    buffer_.clear();
    if (ends_query_or_path && c() == '?') {
        url_.query.emplace();
        state_ = ParserState::Query;
    } else if (ends_query_or_path && c() == '#') {
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::opaque_path() {
    // "1. If c is U+003F (?), then set url's query to the empty string and state to query state.
    //  2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and state
    // to fragment state.
    //  3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#),
    // then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
    //  4. Otherwise, if c is not the EOF code point, UTF-8 percent-encode c using the C0 control
    // percent-encode set and append the result to url's path."
    // The space just before a query or fragment is encoded: unencoded, it would end the path
    // of a serialisation without them, and parsing that again would trim it away.
    if (eof()) return Outcome::Next;
    if (c() == '?') {
        url_.query.emplace();
        state_ = ParserState::Query;
    } else if (c() == '#') {
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    } else if (c() == ' ') {
        const bool before_query_or_fragment =
            remaining().starts_with('?') || remaining().starts_with('#');
        url_.opaque_path->append(before_query_or_fragment ? "%20" : " ");
    } else {
        append_percent_encoded(*url_.opaque_path, static_cast<std::uint8_t>(c()),
                               EncodeSet::C0Control);
    }
    return Outcome::Next;
}

Parser::Outcome Parser::query() {
    // "2. If one of the following is true: state override is not given and c is U+0023 (#); c
    // is the EOF code point; then: let queryPercentEncodeSet be the special-query percent-encode
    // set if url is special; otherwise the query percent-encode set. Percent-encode after
    // encoding, with encoding, buffer, and queryPercentEncodeSet, and append the result to url's
    // query. Set buffer to the empty string. If c is U+0023 (#), then set url's fragment to the
    // empty string and state to fragment state.
    //  3. Otherwise, if c is not the EOF code point: append c to buffer."
    // With UTF-8 as the encoding, encoding the buffer at the end equals encoding each byte as it
    // comes, so the bytes go straight to the query.
    if (!eof() && !(c() == '#' && !overridden())) {
        append_percent_encoded(*url_.query, static_cast<std::uint8_t>(c()),
                               special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
        return Outcome::Next;
    }
    if (!eof()) {
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
    }
    return Outcome::Next;
}

Parser::Outcome Parser::fragment() {
    // "1. If c is not the EOF code point: UTF-8 percent-encode c using the fragment
    // percent-encode set and append the result to url's fragment."
    if (!eof()) {
        append_percent_encoded(*url_.fragment, static_cast<std::uint8_t>(c()), EncodeSet::Fragment);
    }
    return Outcome::Next;
}

// Steps 1 to 3 of the parser: the input as the state machine reads it.
std::string prepare_input(std::string_view input, bool trim) {
    // "1.3. Remove any leading and trailing C0 control or space from input."
    if (trim) {
        while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
        while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
    }
    // "3. Remove all ASCII tab or newline from input."
    std::string prepared;
    if (std::none_of(input.begin(), input.end(), is_tab_or_newline)) {
        prepared = input;
    } else {
        prepared.reserve(input.size());
        for (char c : input) {
            if (!is_tab_or_newline(c)) prepared.push_back(c);
        }
    }
    // The parser reads UTF-8 bytes. A scalar value string has no ill-formed sequences, so each
    // one becomes U+FFFD first.
    for (char c : prepared) {
        if (static_cast<unsigned char>(c) >= 0x80) return text::utf8_lossy(prepared);
    }
    return prepared;
}

constexpr std::size_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

}  // namespace

Result<UrlRecord> parse_url_record(std::string_view input, const UrlRecord* base) {
    if (input.size() > kMaxLength) return fail(std::string(url_error::too_long));
    std::string prepared = prepare_input(input, true);
    UrlRecord url;
    Result<void> parsed = Parser(prepared, base, url, std::nullopt).run();
    if (!parsed) return parsed.error();
    return url;
}

Result<void> parse_with_override(std::string_view input, UrlRecord& url,
                                 ParserState state_override) {
    if (input.size() > kMaxLength) return fail(std::string(url_error::too_long));
    std::string prepared = prepare_input(input, false);
    return Parser(prepared, nullptr, url, state_override).run();
}

}  // namespace pennon::url
