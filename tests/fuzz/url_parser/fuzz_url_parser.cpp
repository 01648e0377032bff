// Fuzzes the URL parser. The input is a URL, optionally followed by a line feed and a base URL.
// Whatever parses must serialise to text that parses back to the same URL, and every failure
// must carry one of the parser's texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

namespace {

using pennon::url::Url;
namespace url_error = pennon::url::url_error;

bool is_known_error(const std::string& text) {
    for (std::string_view known :
         {url_error::empty_host, url_error::invalid_idna, url_error::invalid_port,
          url_error::invalid_ipv4, url_error::invalid_ipv6, url_error::invalid_domain_character,
          url_error::relative_without_base, url_error::too_long}) {
        if (text == known) return true;
    }
    return false;
}

void check(const pennon::Result<Url>& url) {
    if (!url) {
        if (!is_known_error(url.error().text)) std::abort();
        return;
    }
    pennon::Result<Url> again = Url::parse(url->href());
    if (!again || again->href() != url->href() || again->origin() != url->origin()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t newline = text.find('\n');
    std::string_view input = text.substr(0, newline);
    check(Url::parse(input));
    if (newline != std::string_view::npos) {
        pennon::Result<Url> base = Url::parse(text.substr(newline + 1));
        if (base) check(Url::parse(input, &*base));
    }
    return 0;
}
