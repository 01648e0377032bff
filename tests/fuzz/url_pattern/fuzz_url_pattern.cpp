// Fuzzes URL Pattern compilation and matching. The input is a constructor string, optionally
// followed by a line feed and a URL to test. Compiling either succeeds or fails with a text;
// matching any URL against any pattern that compiled must return.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url_pattern.h"

using pennon::url::UrlPattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t newline = text.find('\n');
    std::string_view pattern_text = text.substr(0, newline);
    std::string_view input = newline == std::string_view::npos ? "" : text.substr(newline + 1);
    for (const pennon::Result<UrlPattern>& pattern :
         {UrlPattern::compile(pattern_text), UrlPattern::compile_remote(pattern_text),
          UrlPattern::compile(pattern_text, std::string_view("https://base.example/a/b"))}) {
        if (!pattern) {
            if (pattern.error().text.empty()) std::abort();
            continue;
        }
        (void)pattern->test(input);
        (void)pattern->test(input, std::string_view("https://base.example/a/b"));
    }
    return 0;
}
