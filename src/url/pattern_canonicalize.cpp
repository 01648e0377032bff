#include "url/pattern_canonicalize.h"

#include "url/code_points.h"
#include "url/percent_encoding.h"
#include "url/url_parser.h"

namespace pennon::url {
namespace {

// "Create a dummy URL": the result of parsing "https://dummy.invalid/".
UrlRecord dummy_url() {
    UrlRecord url;
    url.scheme = "https";
    url.host = Host{HostKind::Domain, "dummy.invalid"};
    url.path = {""};
    return url;
}

Error invalid(std::string_view component, std::string_view value, const Error& cause) {
    return fail("invalid " + std::string(component) + " \"" + std::string(value) +
                "\": " + cause.text);
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
    // "1. If value is the empty string, return value. 2. Let parseResult be the result of
    // running the basic URL parser given value followed by "://dummy.invalid/". 3. If
    // parseResult is failure, then throw a TypeError. 4. Return parseResult's scheme."
    if (value.empty()) return std::string{};
    Result<UrlRecord> parsed = parse_url_record(std::string(value) + "://dummy.invalid/", nullptr);
    if (!parsed) return invalid("protocol", value, parsed.error());
    return std::move(parsed->scheme);
}

// "Set the username given url and username: set url's username to the result of running UTF-8
// percent-encode on username using the userinfo percent-encode set." The same for the password.
Result<std::string> canonicalize_username(std::string_view value) {
    std::string result;
    append_percent_encoded(result, value, EncodeSet::Userinfo);
    return result;
}

Result<std::string> canonicalize_password(std::string_view value) {
    return canonicalize_username(value);
}

Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol) {
    // "1. If value is the empty string, return value. 2. Let dummyURL be the result of creating
    // a dummy URL. 3. If protocolValue was given, then set dummyURL's scheme to protocolValue.
    // 4. Let parseResult be the result of running the basic URL parser given value with dummyURL
    // as url and hostname state as state override. 5. If parseResult is failure, then throw a
    // TypeError. 6. Return dummyURL's host, serialized, or empty string if it is null."
    if (value.empty()) return std::string{};
    UrlRecord url = dummy_url();
    if (protocol) url.scheme = *protocol;
    Result<void> parsed = parse_with_override(value, url, ParserState::Hostname);
    if (!parsed) return invalid("hostname", value, parsed.error());
    return url.host.text;
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    // "For each code point in value: if code point is not an ASCII hex digit, "[", "]" or ":",
    // throw a TypeError; append the ASCII lowercase of code point to result."
    std::string result;
    for (char c : value) {
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
            return fail("invalid IPv6 hostname \"" + std::string(value) + "\"");
        }
        result.push_back(ascii_lower(c));
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol) {
    // "1. If portValue is the empty string, return portValue. 2. Let dummyURL be a new URL
    // record. 3. If protocolValue was given, then set dummyURL's scheme to protocolValue.
    // 4. Let parseResult be the result of running basic URL parser given portValue with
    // dummyURL as url and port state as state override. 5. If parseResult is failure, then
    // throw a TypeError. 6. Return dummyURL's port, serialized, or empty string if it is null."
    if (value.empty()) return std::string{};
    UrlRecord url;
    if (protocol) url.scheme = *protocol;
    Result<void> parsed = parse_with_override(value, url, ParserState::Port);
    if (!parsed) return invalid("port", value, parsed.error());
    return url.port ? std::to_string(*url.port) : std::string{};
}

Result<std::string> canonicalize_pathname(std::string_view value) {
    // "1. If value is the empty string, then return value. 2. Let leading slash be true if the
    // first code point in value is U+002F (/) and otherwise false. 3. Let modified value be "/-"
    // if leading slash is false and otherwise the empty string. 4. Append value to the end of
    // modified value. 5. Let dummyURL be the result of creating a dummy URL. 6. Let parseResult
    // be the result of running basic URL parser given modified value with dummyURL as url and
    // path start state as state override. 7. If parseResult is failure, then throw a TypeError.
    // 8. Let result be the result of URL path serializing dummyURL. 9. If leading slash is
    // false, then set result to the code point substring from 2 to the end of the string
    // within result. 10. Return result."
    if (value.empty()) return std::string{};
    const bool leading_slash = value.front() == '/';
    std::string modified_value = leading_slash ? "" : "/-";
    modified_value += value;
    UrlRecord url = dummy_url();
    url.path.clear();
    Result<void> parsed = parse_with_override(modified_value, url, ParserState::PathStart);
    if (!parsed) return invalid("pathname", value, parsed.error());
    std::string result = url.serialize_path();
    // Dot segments may have removed the "/-" itself (fixed text "x/.." gives "/"); nothing of
    // the value is left then.
    if (leading_slash) return result;
    return result.size() > 2 ? result.substr(2) : std::string{};
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    // "1. If value is the empty string, return value. 2. Let dummyURL be a new URL record.
    // 3. Set dummyURL's path to the empty string. 4. Let parseResult be the result of running
    // URL parsing given value with dummyURL as url and opaque path state as state override.
    // 5. If parseResult is failure, then throw a TypeError. 6. Return the result of URL path
    // serializing dummyURL."
    if (value.empty()) return std::string{};
    UrlRecord url;
    url.opaque_path.emplace();
    Result<void> parsed = parse_with_override(value, url, ParserState::OpaquePath);
    if (!parsed) return invalid("pathname", value, parsed.error());
    return url.serialize_path();
}

Result<std::string> canonicalize_search(std::string_view value) {
    // "1. If value is the empty string, return value. 2. Let dummyURL be the result of creating
    // a dummy URL. 3. Set dummyURL's query to the empty string. 4. Let parseResult be the result
    // of running basic URL parser given value with dummyURL as url and query state as state
    // override. 5. If parseResult is failure, then throw a TypeError. 6. Return dummyURL's
    // query."
    if (value.empty()) return std::string{};
    UrlRecord url = dummy_url();
    url.query.emplace();
    Result<void> parsed = parse_with_override(value, url, ParserState::Query);
    if (!parsed) return invalid("search", value, parsed.error());
    return std::move(*url.query);
}

Result<std::string> canonicalize_hash(std::string_view value) {
    // The same as for the search, with the fragment and the fragment state.
    if (value.empty()) return std::string{};
    UrlRecord url = dummy_url();
    url.fragment.emplace();
    Result<void> parsed = parse_with_override(value, url, ParserState::Fragment);
    if (!parsed) return invalid("hash", value, parsed.error());
    return std::move(*url.fragment);
}

}  // namespace pennon::url
