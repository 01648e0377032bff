#include "url/url.h"

#include <array>
#include <limits>
#include <utility>

#include "url/url_parser.h"

namespace pennon::url {
namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special_scheme(std::string_view scheme) {
    for (const SpecialScheme& special : kSpecialSchemes) {
        if (special.name == scheme) return &special;
    }
    return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return find_special_scheme(scheme) != nullptr;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const SpecialScheme* special = find_special_scheme(scheme);
    return special ? special->port : std::nullopt;
}

// "The URL path serializer: if url has an opaque path, then return url's path. Let output be
// the empty string. For each segment of url's path: append U+002F (/) followed by segment to
// output. Return output."
std::string UrlRecord::serialize_path() const {
    if (opaque_path) return *opaque_path;
    std::string output;
    for (const std::string& segment : path) {
        output.push_back('/');
        output += segment;
    }
    return output;
}

// The URL serializer.
std::string UrlRecord::serialize(Fragment include_fragment) const {
    // "1. Let output be url's scheme and U+003A (:) concatenated."
    std::string output = scheme + ":";
    // "2. If url's host is non-null: append "//" to output; if url includes credentials, then:
    // append url's username to output; if url's password is not the empty string, then append
    // U+003A (:), followed by url's password, to output; append U+0040 (@) to output. Append
    // url's host, serialized, to output. If url's port is non-null, append U+003A (:) followed
    // by url's port, serialized, to output."
    if (!has_null_host()) {
        output += "//";
        if (includes_credentials()) {
            output += username;
            if (!password.empty()) output += ":" + password;
            output.push_back('@');
        }
        output += host.text;
        if (port) output += ":" + std::to_string(*port);
    }
    // "3. If url's host is null, url does not have an opaque path, url's path's size is greater
    // than 1, and url's path[0] is the empty string, then append U+002F (/) followed by U+002E
    // (.) to output."
    if (has_null_host() && !has_opaque_path() && path.size() > 1 && path[0].empty()) {
        output += "/.";
    }
    // "4. Append the result of URL path serializing url to output.
    //  5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
    //  6. If exclude fragment is false and url's fragment is non-null, then append U+0023 (#),
    // followed by url's fragment, to output."
    output += serialize_path();
    if (query) output += "?" + *query;
    if (include_fragment == Fragment::Include && fragment) output += "#" + *fragment;
    return output;
}

Url::Url(UrlRecord record) : record_(std::move(record)), href_(record_.serialize()) {}

Result<Url> Url::parse(std::string_view input, const Url* base) {
    Result<UrlRecord> record = parse_url_record(input, base ? &base->record_ : nullptr);
    if (!record) return record.error();
    Url url{std::move(*record)};
    if (url.href_.size() > std::numeric_limits<std::uint32_t>::max()) {
        return fail(std::string(url_error::too_long));
    }
    return url;
}

const std::string& Url::href() const {
    return href_;
}
std::string_view Url::scheme() const {
    return record_.scheme;
}
bool Url::is_special() const {
    return record_.is_special();
}
std::string_view Url::username() const {
    return record_.username;
}
std::string_view Url::password() const {
    return record_.password;
}
HostKind Url::host_kind() const {
    return record_.host.kind;
}
std::optional<std::uint16_t> Url::port() const {
    return record_.port;
}
std::string Url::path() const {
    return record_.serialize_path();
}
bool Url::has_opaque_path() const {
    return record_.has_opaque_path();
}

std::optional<std::string> Url::host() const {
    if (record_.has_null_host()) return std::nullopt;
    return record_.host.text;
}

std::optional<std::string> Url::domain() const {
    if (record_.host.kind != HostKind::Domain) return std::nullopt;
    return record_.host.text;
}

std::optional<std::string_view> Url::query() const {
    if (!record_.query) return std::nullopt;
    return std::string_view{*record_.query};
}

std::optional<std::string_view> Url::fragment() const {
    if (!record_.fragment) return std::nullopt;
    return std::string_view{*record_.fragment};
}

// A URL's origin, serialised.
std::string Url::origin() const {
    const std::string& scheme = record_.scheme;
    // ""blob": ... Let pathURL be the result of parsing the result of URL path serializing url.
    // If pathURL is failure, then return a new opaque origin. If pathURL's scheme is "http" or
    // "https", then return pathURL's origin. Return a new opaque origin."
    if (scheme == "blob") {
        Result<Url> path_url = Url::parse(path());
        if (path_url && (path_url->scheme() == "http" || path_url->scheme() == "https")) {
            return path_url->origin();
        }
        return "null";
    }
    // ""ftp", "http", "https", "ws", "wss": return the tuple origin (url's scheme, url's host,
    // url's port, null)." Its serialisation is scheme, "://", host and, when the port is
    // non-null, ":" and the port.
    if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
        scheme == "wss") {
        std::string output = scheme + "://" + record_.host.text;
        if (record_.port) output += ":" + std::to_string(*record_.port);
        return output;
    }
    // ""file": unfortunate as it is, this is left as an exercise to the reader. When in doubt,
    // return a new opaque origin." Otherwise: "Return a new opaque origin."
    return "null";
}

}  // namespace pennon::url
