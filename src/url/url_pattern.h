// URL Pattern as the WHATWG URL Pattern Standard defines it: compiled from a constructor string
// or an init, then tested against URLs. Only patterns whose components need no backtracking
// regular expression are accepted; anything else is refused with a clear error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace pennon::url {

struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
        base_url;
};

class UrlPattern {
  public:
    static Result<UrlPattern> compile(std::string_view constructor_string,
                                      std::optional<std::string_view> base_url = std::nullopt);
    static Result<UrlPattern> compile(const UrlPatternInit& init);
    // A remote page pattern of the permission table: the constructor string without a base
    // URL, where an absent or empty search or hash, and an absent, empty or "/" pathname,
    // match anything.
    static Result<UrlPattern> compile_remote(std::string_view text);

    // True when every component of the URL matches the pattern's component.
    bool test(const Url& url) const;
    // The same for a URL text (parsed against `base_url` when given); false when it does not parse.
    bool test(std::string_view input,
              std::optional<std::string_view> base_url = std::nullopt) const;
    // The same for URL components given one by one (each canonicalised, relative to
    // `input.base_url` when given); false when a component does not canonicalise.
    bool test(const UrlPatternInit& input) const;

    // The pattern string of each component after compilation, e.g. protocol() == "https".
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;

  private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace pennon::url
