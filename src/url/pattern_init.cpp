// Process a URLPatternInit: fills an init from its base URL and canonicalises it ("url") or
// keeps it as pattern text ("pattern").
#include "url/pattern_init.h"

#include <array>

#include "url/pattern_canonicalize.h"
#include "url/url.h"

namespace pennon::url {
namespace {

// "Process a base URL string": pattern text escapes what the URL holds; URL text keeps it.
std::string process_base_url_string(std::string_view input, InitType type) {
    if (type != InitType::Pattern) return std::string(input);
    return escape_pattern_string(input);
}

// "Is an absolute pathname".
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::Url) return false;
    if (input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

Result<std::string> process_pathname(std::string_view value, std::string_view protocol,
                                     InitType type) {
    // "If type is "pattern", return pathnameValue. If protocolValue is a special scheme or the
    // empty string, return the result of running canonicalize a pathname given pathnameValue.
    // Return the result of running canonicalize an opaque pathname given pathnameValue."
    if (type == InitType::Pattern) return std::string(value);
    if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(value);
    return canonicalize_opaque_pathname(value);
}

}  // namespace

bool matches_special_scheme(const PatternComponent& protocol) {
    constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp",   "file", "http",
                                                              "https", "ws",   "wss"};
    for (std::string_view scheme : kSpecialSchemes) {
        if (protocol.matches(scheme)) return true;
    }
    return false;
}

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
    // "1. Let result be the result of creating a new URLPatternInit. 2. If protocol is not null,
    // set result["protocol"] to protocol." and so on: "match" passes the empty string for every
    // component; "create a URL pattern" passes null.
    UrlPatternInit result;
    if (type == InitType::Url) {
        result.protocol = result.username = result.password = result.hostname = result.port =
            result.pathname = result.search = result.hash = "";
    }
    // "4. If init["baseURL"] exists:"
    std::optional<Url> base_url;
    if (init.base_url) {
        // "1. Set baseURL to the result of parsing init["baseURL"]. 2. If baseURL is failure,
        // then throw a TypeError."
        Result<Url> parsed = Url::parse(*init.base_url);
        if (!parsed) return fail("invalid base URL: " + parsed.error().text);
        base_url = std::move(*parsed);
        const Url& base = *base_url;
        const bool has_protocol = init.protocol.has_value();
        const bool has_hostname = has_protocol || init.hostname;
        const bool has_port = has_hostname || init.port;
        const bool has_pathname = has_port || init.pathname;
        const bool has_search = has_pathname || init.search;
        // "3. If init["protocol"] does not exist, then set result["protocol"] to the result of
        // processing a base URL string given baseURL's scheme and type."
        if (!has_protocol) result.protocol = process_base_url_string(base.scheme(), type);
        // "4. If type is not "pattern" and init contains none of "protocol", "hostname",
        // "port" and "username", then set result["username"] to the result of processing a
        // base URL string given baseURL's username and type. 5. The same for the password, when
        // init also has no "password"."
        if (type != InitType::Pattern && !has_port && !init.username) {
            result.username = process_base_url_string(base.username(), type);
            if (!init.password) result.password = process_base_url_string(base.password(), type);
        }
        // "6. If init contains neither "protocol" nor "hostname", then: let baseHost be
        // baseURL's host; if baseHost is null, then set baseHost to the empty string; set
        // result["hostname"] to the result of processing a base URL string given baseHost and
        // type."
        if (!has_hostname) {
            result.hostname = process_base_url_string(base.host().value_or(""), type);
        }
        // "7. If init contains none of "protocol", "hostname", and "port", then: if baseURL's
        // port is null, then set result["port"] to the empty string; otherwise, set
        // result["port"] to baseURL's port, serialized."
        if (!has_port) result.port = base.port() ? std::to_string(*base.port()) : "";
        // "8. If init contains none of "protocol", "hostname", "port", and "pathname", then set
        // result["pathname"] to the result of processing a base URL string given the result of
        // URL path serializing baseURL and type."
        if (!has_pathname) result.pathname = process_base_url_string(base.path(), type);
        // "9. If init contains none of "protocol", "hostname", "port", "pathname", and
        // "search", then: let baseQuery be baseURL's query; if baseQuery is null, then set
        // baseQuery to the empty string; set result["search"] to the result of processing a
        // base URL string given baseQuery and type."
        if (!has_search) result.search = process_base_url_string(base.query().value_or(""), type);
        // "10. If init contains none of "protocol", "hostname", "port", "pathname", "search",
        // and "hash", then: let baseFragment be baseURL's fragment (the empty string if null);
        // set result["hash"] to the result of processing a base URL string given baseFragment
        // and type."
        if (!has_search && !init.hash) {
            result.hash = process_base_url_string(base.fragment().value_or(""), type);
        }
    }
    // "5. If init["protocol"] exists, then set result["protocol"] to the result of process
    // protocol for init given init["protocol"] and type." (A trailing ":" is removed first.)
    if (init.protocol) {
        std::string_view stripped = *init.protocol;
        if (stripped.ends_with(':')) stripped.remove_suffix(1);
        if (type == InitType::Pattern) {
            result.protocol = std::string(stripped);
        } else {
            Result<std::string> protocol = canonicalize_protocol(stripped);
            if (!protocol) return protocol.error();
            result.protocol = std::move(*protocol);
        }
    }
    // "6. If init["username"] exists ... 7. If init["password"] exists ..."
    for (auto [value, slot] : {std::pair{&init.username, &result.username},
                               std::pair{&init.password, &result.password}}) {
        if (!*value) continue;
        if (type == InitType::Pattern) {
            *slot = **value;
        } else {
            Result<std::string> canonical = canonicalize_username(**value);
            if (!canonical) return canonical.error();
            *slot = std::move(*canonical);
        }
    }
    // "8. If init["hostname"] exists, then set result["hostname"] to the result of process
    // hostname for init given init["hostname"], result["protocol"], and type."
    const std::optional<std::string_view> protocol =
        result.protocol ? std::optional<std::string_view>(*result.protocol) : std::nullopt;
    if (init.hostname) {
        if (type == InitType::Pattern) {
            result.hostname = *init.hostname;
        } else {
            Result<std::string> hostname = canonicalize_hostname(*init.hostname, protocol);
            if (!hostname) return hostname.error();
            result.hostname = std::move(*hostname);
        }
    }
    // "9. If init["port"] exists, then set result["port"] to the result of process port for
    // init given init["port"], result["protocol"], and type."
    if (init.port) {
        if (type == InitType::Pattern) {
            result.port = *init.port;
        } else {
            Result<std::string> port = canonicalize_port(*init.port, protocol);
            if (!port) return port.error();
            result.port = std::move(*port);
        }
    }
    // "10. If init["pathname"] exists:"
    if (init.pathname) {
        // "1. Set result["pathname"] to init["pathname"]. 2. If the following are all true:
        // baseURL is not null; baseURL does not have an opaque path; and the result of running
        // is an absolute pathname given result["pathname"] and type is false, then: let
        // baseURLPath be the result of running process a base URL string given the result of
        // URL path serializing baseURL and type; let slash index be the index of the last
        // U+002F (/) code point found in baseURLPath, or null; if slash index is not null:
        // let new pathname be the code point substring from 0 to slash index + 1 within
        // baseURLPath; append result["pathname"] to the end of new pathname; set
        // result["pathname"] to new pathname."
        std::string pathname = *init.pathname;
        if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            std::string base_path = process_base_url_string(base_url->path(), type);
            std::size_t slash_index = base_path.rfind('/');
            if (slash_index != std::string::npos) {
                pathname = base_path.substr(0, slash_index + 1) + pathname;
            }
        }
        // "3. Set result["pathname"] to the result of process pathname for init given
        // result["pathname"], result["protocol"], and type."
        Result<std::string> processed = process_pathname(pathname, protocol.value_or(""), type);
        if (!processed) return processed.error();
        result.pathname = std::move(*processed);
    }
    // "11. If init["search"] exists then set result["search"] to the result of process search
    // for init given init["search"] and type. 12. The same for "hash"." (A leading "?" or "#"
    // is removed first.)
    for (auto [value, slot, lead, canonicalize] :
         {std::tuple{&init.search, &result.search, '?', &canonicalize_search},
          std::tuple{&init.hash, &result.hash, '#', &canonicalize_hash}}) {
        if (!*value) continue;
        std::string_view stripped = **value;
        if (stripped.starts_with(lead)) stripped.remove_prefix(1);
        if (type == InitType::Pattern) {
            *slot = std::string(stripped);
        } else {
            Result<std::string> canonical = canonicalize(stripped);
            if (!canonical) return canonical.error();
            *slot = std::move(*canonical);
        }
    }
    return result;
}

}  // namespace pennon::url
