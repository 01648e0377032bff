// url-driver: runs URL and URL Pattern test data against the URL modules. Reads one JSON object
// per line on standard input and writes one JSON object per line, in the same order.
//
//   url-driver url         {"input": "...", "base": "..." | null}
//                          -> {"failure": true, "error": "..."} or the URL API's values
//   url-driver urlpattern  {"pattern": "..." | {init}, "base": "..." | null,
//                           "input": "..." | {init}}
//                          -> {"error": "..."} or {"match": true | false}
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "url/url.h"
#include "url/url_pattern.h"

namespace {

using nlohmann::json;
using pennon::Result;
using pennon::url::Url;
using pennon::url::UrlPattern;
using pennon::url::UrlPatternInit;

std::optional<std::string> optional_string(const json& object, const char* key) {
    auto member = object.find(key);
    if (member == object.end() || member->is_null()) return std::nullopt;
    return member->get<std::string>();
}

// The values that the URL Standard's API (the URL class) gives for a URL.
json url_api_values(const Url& url) {
    std::string hostname = url.host().value_or("");
    std::string port = url.port() ? std::to_string(*url.port()) : "";
    std::string_view query = url.query().value_or("");
    std::string_view fragment = url.fragment().value_or("");
    return {
        {"href", url.href()},
        {"protocol", std::string(url.scheme()) + ":"},
        {"username", url.username()},
        {"password", url.password()},
        {"host", port.empty() ? hostname : hostname + ":" + port},
        {"hostname", hostname},
        {"port", port},
        {"pathname", url.path()},
        {"search", query.empty() ? "" : "?" + std::string(query)},
        {"hash", fragment.empty() ? "" : "#" + std::string(fragment)},
        {"origin", url.origin()},
    };
}

json run_url(const json& line) {
    std::string input = line.at("input").get<std::string>();
    std::optional<std::string> base_text = optional_string(line, "base");
    Result<Url> url = [&]() -> Result<Url> {
        if (!base_text) return Url::parse(input);
        Result<Url> base = Url::parse(*base_text);
        if (!base) return base.error();
        return Url::parse(input, &*base);
    }();
    if (!url) return {{"failure", true}, {"error", url.error().text}};
    return url_api_values(*url);
}

UrlPatternInit init_from_json(const json& object) {
    UrlPatternInit init;
    init.protocol = optional_string(object, "protocol");
    init.username = optional_string(object, "username");
    init.password = optional_string(object, "password");
    init.hostname = optional_string(object, "hostname");
    init.port = optional_string(object, "port");
    init.pathname = optional_string(object, "pathname");
    init.search = optional_string(object, "search");
    init.hash = optional_string(object, "hash");
    init.base_url = optional_string(object, "baseURL");
    return init;
}

json run_urlpattern(const json& line) {
    const json& pattern_json = line.at("pattern");
    std::optional<std::string> base = optional_string(line, "base");
    Result<UrlPattern> pattern = [&]() -> Result<UrlPattern> {
        if (pattern_json.is_string())
            return UrlPattern::compile(pattern_json.get<std::string>(), base);
        // The standard refuses a base URL beside an init; the init carries its own.
        if (base) return pennon::fail("a base URL is given beside a pattern init");
        return UrlPattern::compile(init_from_json(pattern_json));
    }();
    if (!pattern) return {{"error", pattern.error().text}};
    const json& input = line.at("input");
    bool match = input.is_string() ? pattern->test(input.get<std::string>())
                                   : pattern->test(init_from_json(input));
    return {{"match", match}};
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "url" && mode != "urlpattern") {
        std::cerr << "usage: url-driver url|urlpattern < cases.jsonl\n";
        return 2;
    }
    std::string text;
    while (std::getline(std::cin, text)) {
        json output;
        try {
            json line = json::parse(text);
            output = mode == "url" ? run_url(line) : run_urlpattern(line);
        } catch (const json::exception& error) {
            output = {{"error", std::string("bad input line: ") + error.what()}};
        }
        std::cout << output.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    return 0;
}
