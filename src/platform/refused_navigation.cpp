#include "platform/refused_navigation.h"

#include "url/percent_encoding.h"

namespace pennon::platform {

namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string prefix() {
    return std::string(refused_navigation_scheme) + ":";
}

}  // namespace

std::string refused_navigation_url(std::string_view target) {
    // Only unreserved characters stay, so the engine's URL parser keeps the text as it is.
    std::string url = prefix();
    for (const char c : target) {
        // The cast keeps bytes above 127 from comparing as negative, so each byte of a multi-byte
        // UTF-8 character is encoded on its own.
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            url += c;
        } else {
            url::append_percent_byte(url, byte);
        }
    }
    return url;
}

std::optional<std::string> refused_navigation_target(std::string_view url) {
    const std::string head = prefix();
    // A URL of another scheme, or the scheme without its colon, gives nothing.
    if (!url.starts_with(head)) return std::nullopt;
    return url::percent_decode(url.substr(head.size()));
}

}  // namespace pennon::platform
