#include "url/url_pattern.h"

#include "url/pattern_canonicalize.h"
#include "url/pattern_component.h"
#include "url/pattern_init.h"

namespace pennon::url {

struct UrlPattern::Compiled {
    PatternComponent protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

Result<std::string> canonicalize_hostname_text(std::string_view value) {
    return canonicalize_hostname(value);
}
Result<std::string> canonicalize_port_text(std::string_view value) {
    return canonicalize_port(value);
}

// "Hostname pattern is an IPv6 address": the pattern starts with "[", "{[" or "\[".
bool hostname_pattern_is_ipv6_address(std::string_view input) {
    if (input.size() < 2) return false;
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

Error component_error(std::string_view component, const Error& cause) {
    return fail(std::string(component) + ": " + cause.text);
}

}  // namespace

// Create a URL pattern, given a URLPatternInit init.
Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init) {
    // "1. Let processedInit be the result of process a URLPatternInit given init, "pattern",
    // null, null, null, null, null, null, null, and null."
    Result<UrlPatternInit> processed = process_init(init, InitType::Pattern);
    if (!processed) return processed.error();
    UrlPatternInit& p = *processed;
    // "2. For each componentName of « "protocol", "username", "password", "hostname", "port",
    // "pathname", "search", "hash" »: if processedInit[componentName] does not exist, then set
    // processedInit[componentName] to "*"."
    for (std::optional<std::string>* component :
         {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search,
          &p.hash}) {
        if (!*component) *component = "*";
    }
    // "3. If processedInit["protocol"] is a special scheme and processedInit["port"] is a string
    // which represents its corresponding default port in radix-10 using ASCII digits then set
    // processedInit["port"] to the empty string."
    if (std::optional<std::uint16_t> port = default_port(*p.protocol);
        port && *p.port == std::to_string(*port)) {
        p.port = "";
    }
    // "4. Let urlPattern be a new URL pattern. 5. Set urlPattern's protocol component to the
    // result of compiling a component given processedInit["protocol"], canonicalize a protocol,
    // and default options." And so on for each component.
    auto compiled = std::make_shared<Compiled>();
    struct Step {
        std::string_view name;
        const std::string& input;
        EncodingCallback encode;
        PatternOptions options;
        PatternComponent& component;
    };
    // "If the result running hostname pattern is an IPv6 address given
    // processedInit["hostname"] is true, then set urlPattern's hostname component to the result
    // of compiling a component given processedInit["hostname"], canonicalize an IPv6 hostname,
    // and hostname options. Otherwise, ... canonicalize a hostname, and hostname options."
    EncodingCallback hostname_encoding = hostname_pattern_is_ipv6_address(*p.hostname)
                                             ? canonicalize_ipv6_hostname
                                             : canonicalize_hostname_text;
    for (const Step& step : {
             Step{"protocol", *p.protocol, canonicalize_protocol, kDefaultOptions,
                  compiled->protocol},
             Step{"username", *p.username, canonicalize_username, kDefaultOptions,
                  compiled->username},
             Step{"password", *p.password, canonicalize_password, kDefaultOptions,
                  compiled->password},
             Step{"hostname", *p.hostname, hostname_encoding, kHostnameOptions, compiled->hostname},
             Step{"port", *p.port, canonicalize_port_text, kDefaultOptions, compiled->port},
         }) {
        Result<PatternComponent> component =
            PatternComponent::compile(step.input, step.encode, step.options);
        if (!component) return component_error(step.name, component.error());
        step.component = std::move(*component);
    }
    // "If the result of running protocol component matches a special scheme given urlPattern's
    // protocol component is true, then: let pathCompileOptions be copy of the pathname options
    // with the ignore case property set to options["ignoreCase"]; set urlPattern's pathname
    // component to the result of compiling a component given processedInit["pathname"],
    // canonicalize a pathname, and pathCompileOptions. Otherwise set urlPattern's pathname
    // component to the result of compiling a component given processedInit["pathname"],
    // canonicalize an opaque pathname, and compileOptions."
    const bool special = matches_special_scheme(compiled->protocol);
    for (const Step& step : {
             special ? Step{"pathname", *p.pathname, canonicalize_pathname, kPathnameOptions,
                            compiled->pathname}
                     : Step{"pathname", *p.pathname, canonicalize_opaque_pathname, kDefaultOptions,
                            compiled->pathname},
             Step{"search", *p.search, canonicalize_search, kDefaultOptions, compiled->search},
             Step{"hash", *p.hash, canonicalize_hash, kDefaultOptions, compiled->hash},
         }) {
        Result<PatternComponent> component =
            PatternComponent::compile(step.input, step.encode, step.options);
        if (!component) return component_error(step.name, component.error());
        step.component = std::move(*component);
    }
    UrlPattern pattern;
    pattern.compiled_ = std::move(compiled);
    return pattern;
}

namespace {

// The init that the URLPattern constructor compiles for a constructor string and an optional
// base URL.
Result<UrlPatternInit> constructor_string_init(std::string_view constructor_string,
                                               std::optional<std::string_view> base_url) {
    // "1. Let init be the result of running parse a constructor string given input. 2. If
    // baseURL is null and init["protocol"] does not exist, then throw a TypeError. 3. If baseURL
    // is not null, set init["baseURL"] to baseURL."
    Result<UrlPatternInit> init = parse_constructor_string(constructor_string);
    if (!init) return init.error();
    if (!base_url && !init->protocol) return fail("a pattern without a scheme needs a base URL");
    if (base_url) init->base_url = std::string(*base_url);
    return init;
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view constructor_string,
                                       std::optional<std::string_view> base_url) {
    Result<UrlPatternInit> init = constructor_string_init(constructor_string, base_url);
    if (!init) return init.error();
    return compile(*init);
}

Result<UrlPattern> UrlPattern::compile_remote(std::string_view text) {
    // Parsed as a constructor string without a base URL, so a text without a scheme is an
    // error; a host without a port has already got the empty port.
    Result<UrlPatternInit> init = constructor_string_init(text, std::nullopt);
    if (!init) return init.error();
    // An absent or empty search or hash, and an absent, empty or "/" pathname, match anything.
    for (std::optional<std::string>* component : {&init->search, &init->hash}) {
        if (!*component || (*component)->empty()) *component = "*";
    }
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
        init->pathname = "*";
    }
    // Compiled by the standard: absent username and password become "*", and a default port
    // becomes empty.
    return compile(*init);
}

// "Match": each component of the URL against the pattern's component.
bool UrlPattern::test(const Url& url) const {
    const Compiled& c = *compiled_;
    return c.protocol.matches(url.scheme()) && c.username.matches(url.username()) &&
           c.password.matches(url.password()) && c.hostname.matches(url.host().value_or("")) &&
           c.port.matches(url.port() ? std::to_string(*url.port()) : "") &&
           c.pathname.matches(url.path()) && c.search.matches(url.query().value_or("")) &&
           c.hash.matches(url.fragment().value_or(""));
}

bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
    // "If baseURLString was given: let baseURL be the result of parsing baseURLString; if
    // baseURL is failure, return null. Let url be the result of parsing input with baseURL. If
    // url is failure, return null."
    std::optional<Url> base;
    if (base_url) {
        Result<Url> parsed = Url::parse(*base_url);
        if (!parsed) return false;
        base = std::move(*parsed);
    }
    Result<Url> url = Url::parse(input, base ? &*base : nullptr);
    return url.ok() && test(*url);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
    // "Let apply result be the result of process a URLPatternInit given input, "url", protocol,
    // username, password, hostname, port, pathname, search, and hash. If this throws an
    // exception, catch it, and return null."
    Result<UrlPatternInit> applied = process_init(input, InitType::Url);
    if (!applied) return false;
    const Compiled& c = *compiled_;
    return c.protocol.matches(*applied->protocol) && c.username.matches(*applied->username) &&
           c.password.matches(*applied->password) && c.hostname.matches(*applied->hostname) &&
           c.port.matches(*applied->port) && c.pathname.matches(*applied->pathname) &&
           c.search.matches(*applied->search) && c.hash.matches(*applied->hash);
}

const std::string& UrlPattern::protocol() const {
    return compiled_->protocol.pattern_string();
}
const std::string& UrlPattern::username() const {
    return compiled_->username.pattern_string();
}
const std::string& UrlPattern::password() const {
    return compiled_->password.pattern_string();
}
const std::string& UrlPattern::hostname() const {
    return compiled_->hostname.pattern_string();
}
const std::string& UrlPattern::port() const {
    return compiled_->port.pattern_string();
}
const std::string& UrlPattern::pathname() const {
    return compiled_->pathname.pattern_string();
}
const std::string& UrlPattern::search() const {
    return compiled_->search.pattern_string();
}
const std::string& UrlPattern::hash() const {
    return compiled_->hash.pattern_string();
}

}  // namespace pennon::url
