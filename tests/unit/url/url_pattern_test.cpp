// URL Pattern: the constructor-string parser and compile steps (as component pattern strings),
// the matching of each kind of part, the permission table's site patterns, and the refusals.
#include "url/url_pattern.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pennon::url {
namespace {

struct Components {
    const char* protocol;
    const char* username;
    const char* password;
    const char* hostname;
    const char* port;
    const char* pathname;
    const char* search;
    const char* hash;
};

void expect_components(const UrlPattern& pattern, const Components& expected) {
    EXPECT_EQ(pattern.protocol(), expected.protocol);
    EXPECT_EQ(pattern.username(), expected.username);
    EXPECT_EQ(pattern.password(), expected.password);
    EXPECT_EQ(pattern.hostname(), expected.hostname);
    EXPECT_EQ(pattern.port(), expected.port);
    EXPECT_EQ(pattern.pathname(), expected.pathname);
    EXPECT_EQ(pattern.search(), expected.search);
    EXPECT_EQ(pattern.hash(), expected.hash);
}

TEST(UrlPatternCompile, ConstructorStrings) {
    struct Case {
        const char* text;
        const char* base;
        Components components;
    };
    for (const Case& c : std::vector<Case>{
             // The permission table's form: no username or password given, a host without a
             // port, any path.
             {"https://pennon.example/*",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "/*", "*", "*"}},
             {"https://pennon.example:443/*",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "/*", "*", "*"}},
             {"https://pennon.example:8443/*",
              nullptr,
              {"https", "*", "*", "pennon.example", "8443", "/*", "*", "*"}},
             {"HTTPS://Pennon.EXAMPLE/*",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "/*", "*", "*"}},
             {"https://pennon.example",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "*", "*", "*"}},
             {"https://pennon.example/",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "/", "*", "*"}},
             {"https://pennon.example?q",
              nullptr,
              {"https", "*", "*", "pennon.example", "", "/", "q", "*"}},
             // ":" starts a group name; an escaped ":" separates username and password.
             {"https://u:p@h.example/a?b#c",
              nullptr,
              {"https", "u:p", "*", "h.example", "", "/a", "b", "c"}},
             {"https://u\\:p@h.example/a?b#c",
              nullptr,
              {"https", "u", "p", "h.example", "", "/a", "b", "c"}},
             {"https://h.example/a#", nullptr, {"https", "*", "*", "h.example", "", "/a", "", ""}},
             {"https://[\\:\\:1]:8080/",
              nullptr,
              {"https", "*", "*", "[\\:\\:1]", "8080", "/", "*", "*"}},
             {"http://h.example:80/", nullptr, {"http", "*", "*", "h.example", "", "/", "*", "*"}},
             {"http://h.example:443/",
              nullptr,
              {"http", "*", "*", "h.example", "443", "/", "*", "*"}},
             {"https://*.example.com/*",
              nullptr,
              {"https", "*", "*", "*.example.com", "", "/*", "*", "*"}},
             {"http{s}?://example.com/:id",
              nullptr,
              {"http{s}?", "*", "*", "example.com", "", "/:id", "*", "*"}},
             // A non-special scheme without "//" goes straight to an opaque pathname; a name
             // character after ":" would start a group instead.
             {"data:*", nullptr, {"data", "*", "*", "", "", "*", "*", "*"}},
             {"data\\:text/plain,*", nullptr, {"data", "*", "*", "", "", "text/plain,*", "*", "*"}},
             // Canonicalisation of fixed text: percent-encoding and dot segments.
             {"https://h.example/a b/../c d",
              nullptr,
              {"https", "*", "*", "h.example", "", "/c%20d", "*", "*"}},
             {"https://h.example/a^b",
              nullptr,
              {"https", "*", "*", "h.example", "", "/a%5Eb", "*", "*"}},
             {"https://B\xC3\xBC"
              "cher.example/",
              nullptr,
              {"https", "*", "*", "xn--bcher-kva.example", "", "/", "*", "*"}},
             // Fixed text whose dot segments climb out of itself canonicalises to nothing.
             {"https://h.example/:id-x/..",
              nullptr,
              {"https", "*", "*", "h.example", "", "/:id", "*", "*"}},
             // Wildcards written as regular expressions become wildcards again.
             {"https://h.example/foo/(.*)",
              nullptr,
              {"https", "*", "*", "h.example", "", "/foo/*", "*", "*"}},
             {"https://h.example/:id([^\\/]+?)",
              nullptr,
              {"https", "*", "*", "h.example", "", "/:id", "*", "*"}},
             {"https://h.example/{foo}?",
              nullptr,
              {"https", "*", "*", "h.example", "", "/{foo}?", "*", "*"}},
             // Relative to a base URL.
             {"/foo/:bar",
              "https://example.com/x?y#z",
              {"https", "*", "*", "example.com", "", "/foo/:bar", "*", "*"}},
             {"#top",
              "https://example.com/a?b",
              {"https", "*", "*", "example.com", "", "/a", "b", "top"}},
             {"?q",
              "https://example.com:8080/a",
              {"https", "*", "*", "example.com", "8080", "/a", "q", "*"}},
         }) {
        SCOPED_TRACE(c.text);
        Result<UrlPattern> pattern = c.base ? UrlPattern::compile(c.text, std::string_view(c.base))
                                            : UrlPattern::compile(c.text);
        ASSERT_TRUE(pattern.ok()) << pattern.error().text;
        expect_components(*pattern, c.components);
    }
}

// The remote-page compile steps of the permission table: absent or empty search and hash, and
// an absent, empty or "/" pathname, all become "*".
TEST(UrlPatternCompile, RemotePatterns) {
    struct Case {
        const char* text;
        Components components;
    };
    for (const Case& c : std::vector<Case>{
             {"https://pennon.example/*",
              {"https", "*", "*", "pennon.example", "", "/*", "*", "*"}},
             {"https://pennon.example", {"https", "*", "*", "pennon.example", "", "*", "*", "*"}},
             {"https://pennon.example/", {"https", "*", "*", "pennon.example", "", "*", "*", "*"}},
             {"https://pennon.example/a?#",
              {"https", "*", "*", "pennon.example", "", "/a", "*", "*"}},
             {"https://pennon.example/a?x#y",
              {"https", "*", "*", "pennon.example", "", "/a", "x", "y"}},
             {"https://pennon.example:443/a",
              {"https", "*", "*", "pennon.example", "", "/a", "*", "*"}},
         }) {
        SCOPED_TRACE(c.text);
        Result<UrlPattern> pattern = UrlPattern::compile_remote(c.text);
        ASSERT_TRUE(pattern.ok()) << pattern.error().text;
        expect_components(*pattern, c.components);
    }
    EXPECT_FALSE(UrlPattern::compile_remote("pennon.example/*").ok());
    EXPECT_FALSE(UrlPattern::compile_remote("/*").ok());
}

TEST(UrlPatternCompile, Inits) {
    UrlPatternInit relative;
    relative.pathname = "bar/:id";
    relative.base_url = "https://example.com/foo/index.html?q";
    Result<UrlPattern> pattern = UrlPattern::compile(relative);
    ASSERT_TRUE(pattern.ok()) << pattern.error().text;
    expect_components(*pattern, {"https", "*", "*", "example.com", "", "/foo/bar/:id", "*", "*"});

    UrlPatternInit parts;
    parts.protocol = "https:";
    parts.hostname = "{*.}?example.com";
    parts.port = "443";
    parts.search = "?a=:b";
    parts.hash = "#top";
    pattern = UrlPattern::compile(parts);
    ASSERT_TRUE(pattern.ok()) << pattern.error().text;
    expect_components(*pattern, {"https", "*", "*", "{*.}?example.com", "", "*", "a=:b", "top"});
}

TEST(UrlPatternCompile, Refusals) {
    for (const char* text : {
             // No scheme and no base URL.
             "example.com/*",
             "/foo",
             // Regular expressions other than the two wildcards are not supported.
             "https://h.example/(\\d+)",
             "https://h.example/:id(\\d+)",
             "https://(a|b).example/",
             // Pattern syntax errors.
             "https://h.example/:a/:a",
             "https://h.example/{foo",
             "https://h.example/foo\\",
             "https://h.example/(foo",
             "https://h.example/()",
             "https://h.example/(?x)",
             "https://h.example/:",
             // Fixed text that the URL parser refuses.
             "https://exa mple.com/",
             "https://h.example:99999/",
             "ht tp://h.example/",
         }) {
        SCOPED_TRACE(text);
        Result<UrlPattern> pattern = UrlPattern::compile(text);
        ASSERT_FALSE(pattern.ok());
        EXPECT_FALSE(pattern.error().text.empty());
    }
}

TEST(UrlPatternMatch, SitePattern) {
    Result<UrlPattern> pattern = UrlPattern::compile("https://pennon.example/*");
    ASSERT_TRUE(pattern.ok());
    struct Case {
        const char* url;
        bool matches;
    };
    for (const Case& c : std::vector<Case>{
             {"https://pennon.example/", true},
             {"https://pennon.example", true},  // the "/" path fits "/*"
             {"https://pennon.example/app/orders?id=7#line-3", true},
             {"https://PENNON.example/a", true},
             {"https://pennon.example:443/a", true},  // the parser drops the default port
             {"https://user:secret@pennon.example/a", true},
             {"https://pennon.example./a", false},
             {"https://pennon.example:8443/a", false},
             {"http://pennon.example/a", false},
             {"wss://pennon.example/a", false},
             {"https://www.pennon.example/a", false},
             {"https://shop.pennon.example/a", false},
             {"https://pennon.example.evil.test/a", false},
             {"https://evilpennon.example/a", false},
             {"https://127.0.0.1/a", false},
             {"not a url", false},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pattern->test(c.url), c.matches);
        if (Result<Url> url = Url::parse(c.url)) {
            EXPECT_EQ(pattern->test(*url), c.matches);
        }
    }
}

TEST(UrlPatternMatch, PartsAndModifiers) {
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    };
    for (const Case& c : std::vector<Case>{
             {"https://h.example/foo/:bar", "https://h.example/foo/baz", true},
             {"https://h.example/foo/:bar", "https://h.example/foo/baz/", false},
             {"https://h.example/foo/:bar", "https://h.example/foo/", false},
             {"https://h.example/foo/:bar?", "https://h.example/foo", true},
             {"https://h.example/foo/:bar?", "https://h.example/foo/x", true},
             {"https://h.example/foo/:bar?", "https://h.example/foo/", false},
             {"https://h.example/foo/:bar*", "https://h.example/foo", true},
             {"https://h.example/foo/:bar*", "https://h.example/foo/a/b/c", true},
             {"https://h.example/foo/:bar*", "https://h.example/foo/a//c", false},
             {"https://h.example/foo/:bar+", "https://h.example/foo", false},
             {"https://h.example/foo/:bar+", "https://h.example/foo/a/b", true},
             {"https://h.example/foo/*", "https://h.example/foo/", true},
             {"https://h.example/foo/*", "https://h.example/foo/a/b", true},
             {"https://h.example/foo/*", "https://h.example/foo", false},
             {"https://h.example/foo{/bar}?", "https://h.example/foo", true},
             {"https://h.example/foo{/bar}?", "https://h.example/foo/bar", true},
             {"https://h.example/foo{/bar}?", "https://h.example/foo/baz", false},
             {"https://h.example/foo{/bar}*", "https://h.example/foo/bar/bar", true},
             {"https://h.example/foo{/bar}+", "https://h.example/foo", false},
             {"https://h.example/:a-:b", "https://h.example/x-y-z", true},
             {"https://h.example/:a-:b", "https://h.example/-y", false},
             {"https://h.example/{a:x.}+z", "https://h.example/a1.a22.z", true},
             {"https://h.example/{a:x.}+z", "https://h.example/z", false},
             {"https://h.example/{a:x.}*z", "https://h.example/z", true},
             {"https://h.example/Foo", "https://h.example/foo", false},
             {"https://h.example/foo\\*", "https://h.example/foo*", true},
             {"https://h.example/foo\\*", "https://h.example/foox", false},
             {"https://h.example/a%20b", "https://h.example/a b", true},
             {"https://h.example/a^b", "https://h.example/a^b", true},
             {"https://h.example/a%5Eb", "https://h.example/a^b", true},
             {"https://{:sub.}?example.com/*", "https://example.com/", true},
             {"https://{:sub.}?example.com/*", "https://a.example.com/", true},
             {"https://{:sub.}?example.com/*", "https://a.b.example.com/", false},
             {"https://*.example.com/*", "https://a.b.example.com/", true},
             {"https://*.example.com/*", "https://example.com/", false},
             {"http{s}?://h.example/*", "http://h.example/", true},
             {"http{s}?://h.example/*", "https://h.example/", true},
             {"http{s}?://h.example/*", "ftp://h.example/", false},
             // "?" after a wildcard is its modifier; an escaped "?" starts the search.
             {"https://h.example/*\\?q=:v", "https://h.example/x?q=1", true},
             {"https://h.example/*\\?q=:v", "https://h.example/x?q=", false},
             {"https://h.example/*?", "https://h.example/x?q=1", true},
             {"https://h.example/*#:frag", "https://h.example/x#a", true},
             {"https://h.example/*#:frag", "https://h.example/x", false},
             {"data:*", "data:text/plain,hi", true},
             {"https://[\\:\\:1]/*", "https://[0::1]/x", true},
             {"https://[\\:\\:1]/*", "https://[::2]/x", false},
         }) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.url);
        Result<UrlPattern> pattern = UrlPattern::compile(c.pattern);
        ASSERT_TRUE(pattern.ok()) << pattern.error().text;
        EXPECT_EQ(pattern->test(c.url), c.matches);
    }
}

TEST(UrlPatternMatch, InitInputsAreCanonicalised) {
    Result<UrlPattern> pattern = UrlPattern::compile("https://example.com/foo/*");
    ASSERT_TRUE(pattern.ok());
    struct Case {
        UrlPatternInit input;
        bool matches;
    };
    auto init = [](const char* protocol, const char* hostname, const char* pathname) {
        UrlPatternInit input;
        input.protocol = protocol;
        input.hostname = hostname;
        input.pathname = pathname;
        return input;
    };
    UrlPatternInit relative;
    relative.pathname = "b c";
    relative.base_url = "https://EXAMPLE.com/foo/a";
    UrlPatternInit bad_host = init("https", "exa mple.com", "/foo/x");
    for (const Case& c : std::vector<Case>{
             {init("https", "EXAMPLE.COM", "/foo/a b"), true},
             {init("https:", "example.com", "/foo/../foo/x"), true},
             {init("https", "example.com", "/bar"), false},
             {init("http", "example.com", "/foo/x"), false},
             {relative, true},
             {bad_host, false},
         }) {
        EXPECT_EQ(pattern->test(c.input), c.matches);
    }
}

// Matching never backtracks: many wildcards against a long value that almost fits finish at
// once instead of trying every split.
TEST(UrlPatternMatch, HostileInputsStayLinear) {
    Result<UrlPattern> pattern =
        UrlPattern::compile("https://h.example/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.ok());
    std::string url = "https://h.example/" + std::string(20000, 'a');
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pattern->test(url));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace pennon::url
