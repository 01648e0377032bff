// The basic URL parser and serializer: hrefs for each kind of input, the accessors, the origin,
// and the error text of each failure point.
#include "url/url.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "parse_helper.h"

namespace pennon::url {
namespace {

using testing::parse_against;

struct HrefCase {
    const char* input;
    const char* base;
    const char* href;
};

void expect_hrefs(const std::vector<HrefCase>& cases) {
    for (const HrefCase& c : cases) {
        SCOPED_TRACE(std::string("input: ") + c.input + " base: " + (c.base ? c.base : "none"));
        Result<Url> url = parse_against(c.input, c.base);
        ASSERT_TRUE(url.ok()) << url.error().text;
        EXPECT_EQ(url->href(), c.href);
        // The serialisation parses back to itself.
        Result<Url> again = Url::parse(url->href());
        ASSERT_TRUE(again.ok()) << again.error().text;
        EXPECT_EQ(again->href(), c.href);
    }
}

TEST(UrlParse, SchemesAndInputCleanup) {
    expect_hrefs({
        {"HTTP://EXAMPLE.com", nullptr, "http://example.com/"},
        {"  http://example.com/  ", nullptr, "http://example.com/"},
        {"\x01http://example.com/\x1F", nullptr, "http://example.com/"},
        {"ht\ttp://exa\nmple.com/\r", nullptr, "http://example.com/"},
        {"http:example.com", nullptr, "http://example.com/"},
        {"http:\\\\example.com\\a", nullptr, "http://example.com/a"},
        {"https:////example.com///", nullptr, "https://example.com///"},
        {"Foo+Bar.-1://host/", nullptr, "foo+bar.-1://host/"},
        {"foo://host", nullptr, "foo://host"},
        {"foo:///path", nullptr, "foo:///path"},
        {"foo:/path", nullptr, "foo:/path"},
        {"foo://", nullptr, "foo://"},
    });
}

TEST(UrlParse, OpaquePaths) {
    expect_hrefs({
        {"mailto:User@Example.COM", nullptr, "mailto:User@Example.COM"},
        {"data:text/plain,a b", nullptr, "data:text/plain,a b"},
        {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
        {"sc:\xC3\xA4\x7F", nullptr, "sc:%C3%A4%7F"},
        {"sc:a?b c#d e", nullptr, "sc:a?b%20c#d%20e"},
        {"#frag", "data:text/plain,x", "data:text/plain,x#frag"},
        {"urn:isbn:0451450523", nullptr, "urn:isbn:0451450523"},
        {"foo:^", nullptr, "foo:^"},
    });
}

// The one space just before a query or fragment is encoded; other spaces stay as they are, and
// trailing spaces of the input are trimmed before parsing.
TEST(UrlParse, SpacesAtTheEndOfOpaquePaths) {
    struct Case {
        const char* input;
        const char* href;
        const char* path;
    };
    for (const Case& c : std::vector<Case>{
             {"non-special:opaque  ?hi", "non-special:opaque %20?hi", "opaque %20"},
             {"non-special:opaque  #hi", "non-special:opaque %20#hi", "opaque %20"},
             {"non-special:opaque  x?hi", "non-special:opaque  x?hi", "opaque  x"},
             {"non-special:opaque  x#hi", "non-special:opaque  x#hi", "opaque  x"},
             {"non-special:opaque \t\t  \t#hi", "non-special:opaque  %20#hi", "opaque  %20"},
             {"non-special:opaque\t\t  \r #hi", "non-special:opaque  %20#hi", "opaque  %20"},
             {"sc: ?q", "sc:%20?q", "%20"},
             {"sc:a ?b #c", "sc:a%20?b%20#c", "a%20"},
             {"sc:a b  ", "sc:a b", "a b"},
         }) {
        SCOPED_TRACE(c.input);
        Result<Url> url = Url::parse(c.input);
        ASSERT_TRUE(url.ok()) << url.error().text;
        EXPECT_EQ(url->href(), c.href);
        EXPECT_EQ(url->path(), c.path);
        Result<Url> again = Url::parse(url->href());
        ASSERT_TRUE(again.ok()) << again.error().text;
        EXPECT_EQ(again->href(), c.href);
    }
}

TEST(UrlParse, PathNormalisation) {
    expect_hrefs({
        {"http://a/b/c/./../../g", nullptr, "http://a/g"},
        {"http://a/b/c/..", nullptr, "http://a/b/"},
        {"http://a/b/c/.", nullptr, "http://a/b/c/"},
        {"http://a/b/%2e%2E/c", nullptr, "http://a/c"},
        {"http://a/b/.%2e/c", nullptr, "http://a/c"},
        {"http://a/b/%2E./c", nullptr, "http://a/c"},
        {"http://a/b/%2e/c", nullptr, "http://a/b/c"},
        {"http://a/../../../c", nullptr, "http://a/c"},
        {"http://a/b/...", nullptr, "http://a/b/..."},
        {"http://a/b\\c\\..\\d", nullptr, "http://a/b/d"},
        {"foo://a/b\\c\\..\\d", nullptr, "foo://a/b\\c\\..\\d"},
        {"foo://a/b/../c", nullptr, "foo://a/c"},
        // A path that would start with "//" without a host keeps "/." in front.
        {"foo:/.//p", nullptr, "foo:/.//p"},
        {"foo:/..//p", nullptr, "foo:/.//p"},
        {"http://a", nullptr, "http://a/"},
        {"http://a?q", nullptr, "http://a/?q"},
    });
}

TEST(UrlParse, PercentEncodingPerComponent) {
    expect_hrefs({
        // Userinfo set: the path set and / : ; = @ [ \ ] |
        {"http://us er:pa:s;s@a/", nullptr, "http://us%20er:pa%3As%3Bs@a/"},
        {"http://a^b:c^d@h/", nullptr, "http://a%5Eb:c%5Ed@h/"},
        {"http://a@b@c/", nullptr, "http://a%40b@c/"},
        {"http://\xC3\xA4:[|]@h/", nullptr, "http://%C3%A4:%5B%7C%5D@h/"},
        {"http://:@h/", nullptr, "http://h/"},
        {"http://user:@h/", nullptr, "http://user@h/"},
        {"http://:pass@h/", nullptr, "http://:pass@h/"},
        // Path set: the query set and ? ^ ` { }, for every scheme whose path is a list
        {"http://h/ \"<>`{}|^", nullptr, "http://h/%20%22%3C%3E%60%7B%7D|%5E"},
        {"foo://host/^", nullptr, "foo://host/%5E"},
        {"foo:/a^b/^", nullptr, "foo:/a%5Eb/%5E"},
        {"file:///a^b", nullptr, "file:///a%5Eb"},
        {"^", "http://h/a/", "http://h/a/%5E"},
        {"http://h/\xC3\xA4%zz%41", nullptr, "http://h/%C3%A4%zz%41"},
        // Query sets: space " # < > and, for special schemes, '
        {"http://h/?a b\"<>'`{}^", nullptr, "http://h/?a%20b%22%3C%3E%27`{}^"},
        {"foo://h/?a b\"<>'", nullptr, "foo://h/?a%20b%22%3C%3E'"},
        {"http://h/?\xC3\xA4", nullptr, "http://h/?%C3%A4"},
        // Fragment set: space " < > `
        {"http://h/# \"<>`'#{}^", nullptr, "http://h/#%20%22%3C%3E%60'#{}^"},
        {"http://h/#\xC3\xA4", nullptr, "http://h/#%C3%A4"},
        // Ill-formed UTF-8 is read as U+FFFD.
        {"http://h/\xFF", nullptr, "http://h/%EF%BF%BD"},
        {"http://h/\xE2\x82", nullptr, "http://h/%EF%BF%BD"},
    });
}

TEST(UrlParse, Ports) {
    expect_hrefs({
        {"http://h:80/", nullptr, "http://h/"},
        {"http://h:0080/", nullptr, "http://h/"},
        {"http://h:000000000000000000080/", nullptr, "http://h/"},
        {"http://h:443/", nullptr, "http://h:443/"},
        {"https://h:443/", nullptr, "https://h/"},
        {"https://h:80/", nullptr, "https://h:80/"},
        {"ws://h:80/", nullptr, "ws://h/"},
        {"wss://h:443/", nullptr, "wss://h/"},
        {"ftp://h:21/", nullptr, "ftp://h/"},
        {"foo://h:80/", nullptr, "foo://h:80/"},
        {"http://h:65535", nullptr, "http://h:65535/"},
        {"http://h:0/", nullptr, "http://h:0/"},
        {"http://h:/", nullptr, "http://h/"},
        {"http://[::1]:8080/", nullptr, "http://[::1]:8080/"},
    });
}

TEST(UrlParse, FileUrls) {
    expect_hrefs({
        {"file:///C|/foo", nullptr, "file:///C:/foo"},
        {"file:c:\\foo\\bar.html", nullptr, "file:///c:/foo/bar.html"},
        {"file://C:/x", nullptr, "file:///C:/x"},
        {"file:///C:/../..", nullptr, "file:///C:/"},
        {"file:///C:/a/..", nullptr, "file:///C:/"},
        {"file://localhost/x", nullptr, "file:///x"},
        {"file://LOCALHOST/x", nullptr, "file:///x"},
        {"file://Host/x", nullptr, "file://host/x"},
        {"file://[::1]/x", nullptr, "file://[::1]/x"},
        {"file:..", nullptr, "file:///"},
        {"file:", nullptr, "file:///"},
        {"file:/", nullptr, "file:///"},
        {"file:x?q#f", nullptr, "file:///x?q#f"},
        {"file:\\\\server\\share", nullptr, "file://server/share"},
        // A drive letter that is not at the start of the path stays as written.
        {"file:///a/C|/b", nullptr, "file:///a/C|/b"},
        // Against a file base.
        {"/foo", "file:///C:/a/b", "file:///C:/foo"},
        {"foo", "file:///C:/a/b", "file:///C:/a/foo"},
        {"..", "file:///C:/", "file:///C:/"},
        {"D|/x", "file:///C:/a/b", "file:///D:/x"},
        {"?q", "file:///a/b", "file:///a/b?q"},
        {"//h/x", "file:///a/b", "file://h/x"},
        {"file:x", "file://h/a/b", "file://h/a/x"},
    });
}

TEST(UrlParse, RelativeResolution) {
    const char* base = "http://a/b/c/d;p?q";
    expect_hrefs({
        {"g", base, "http://a/b/c/g"},
        {"./g", base, "http://a/b/c/g"},
        {"g/", base, "http://a/b/c/g/"},
        {"/g", base, "http://a/g"},
        {"//g", base, "http://g/"},
        {"\\\\g\\h", base, "http://g/h"},
        {"?y", base, "http://a/b/c/d;p?y"},
        {"g?y", base, "http://a/b/c/g?y"},
        {"#s", base, "http://a/b/c/d;p?q#s"},
        {"g#s", base, "http://a/b/c/g#s"},
        {"", base, "http://a/b/c/d;p?q"},
        {".", base, "http://a/b/c/"},
        {"./", base, "http://a/b/c/"},
        {"..", base, "http://a/b/"},
        {"../g", base, "http://a/b/g"},
        {"../..", base, "http://a/"},
        {"../../../g", base, "http://a/g"},
        {"g;x=1/../y", base, "http://a/b/c/y"},
        {"http:g", base, "http://a/b/c/g"},
        {"https:g", base, "https://g/"},
        {"foo:g", base, "foo:g"},
        {"c", "foo://h/a/b", "foo://h/a/c"},
        {"/c", "foo://u:p@h:9/a/b", "foo://u:p@h:9/c"},
        {"?x", "foo:/a/b", "foo:/a/b?x"},
        {"x", "http://u:p@h:81/a?q#f", "http://u:p@h:81/x"},
    });
}

TEST(UrlParse, Accessors) {
    Result<Url> url = Url::parse("https://us%65r:p%40ss@Example.COM:8443/a/b?x=1#top");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_TRUE(url->is_special());
    EXPECT_EQ(url->username(), "us%65r");
    EXPECT_EQ(url->password(), "p%40ss");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->domain(), "example.com");
    EXPECT_EQ(url->host_kind(), HostKind::Domain);
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b");
    EXPECT_FALSE(url->has_opaque_path());
    EXPECT_EQ(url->query(), "x=1");
    EXPECT_EQ(url->fragment(), "top");

    Result<Url> opaque = Url::parse("mailto:a@b");
    ASSERT_TRUE(opaque.ok());
    EXPECT_EQ(opaque->host(), std::nullopt);
    EXPECT_EQ(opaque->host_kind(), HostKind::None);
    EXPECT_TRUE(opaque->has_opaque_path());
    EXPECT_EQ(opaque->path(), "a@b");
    EXPECT_EQ(opaque->query(), std::nullopt);
    EXPECT_EQ(opaque->fragment(), std::nullopt);

    // An empty query or fragment is present, not null.
    Result<Url> empty = Url::parse("http://h/?#");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->query(), "");
    EXPECT_EQ(empty->fragment(), "");

    Result<Url> file = Url::parse("file:///x");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->host(), "");
    EXPECT_EQ(file->host_kind(), HostKind::Empty);
    EXPECT_EQ(file->domain(), std::nullopt);
}

TEST(UrlParse, Origins) {
    struct Case {
        const char* input;
        const char* origin;
    };
    for (const Case& c : std::vector<Case>{
             {"https://Example.com:443/x?y#z", "https://example.com"},
             {"http://a:8080/", "http://a:8080"},
             {"http://[::1]:81/", "http://[::1]:81"},
             {"http://0x7f.1/", "http://127.0.0.1"},
             {"ws://a/", "ws://a"},
             {"wss://a:444/", "wss://a:444"},
             {"ftp://a/", "ftp://a"},
             {"https://u:p@a/", "https://a"},
             {"blob:https://a.com/uuid", "https://a.com"},
             {"blob:http://a.com:8/uuid", "http://a.com:8"},
             {"blob:ftp://a/x", "null"},
             {"blob:foo", "null"},
             {"file:///x", "null"},
             {"foo://a/", "null"},
             {"data:text/plain,x", "null"},
         }) {
        SCOPED_TRACE(c.input);
        Result<Url> url = Url::parse(c.input);
        ASSERT_TRUE(url.ok()) << url.error().text;
        EXPECT_EQ(url->origin(), c.origin);
    }
}

// Every failure point of the parser, with the text it carries.
TEST(UrlParse, ErrorTexts) {
    struct Case {
        const char* input;
        const char* base;
        std::string_view error;
    };
    for (const Case& c : std::vector<Case>{
             // No scheme and no usable base.
             {"", nullptr, url_error::relative_without_base},
             {"example.com", nullptr, url_error::relative_without_base},
             {"//example.com/", nullptr, url_error::relative_without_base},
             {"1http://a/", nullptr, url_error::relative_without_base},
             {"x", "data:text/plain,y", url_error::relative_without_base},
             {"?q", "mailto:a@b", url_error::relative_without_base},
             // Special URLs need a host; credentials or a port need one too.
             {"http://", nullptr, url_error::empty_host},
             {"http:///", nullptr, url_error::empty_host},
             {"https://?q", nullptr, url_error::empty_host},
             {"http://user@/", nullptr, url_error::empty_host},
             {"http://u:p@", nullptr, url_error::empty_host},
             {"http://:8080/", nullptr, url_error::empty_host},
             {"foo://:8080/", nullptr, url_error::empty_host},
             {"foo://user@", nullptr, url_error::empty_host},
             {"//", "http://a/", url_error::empty_host},
             // Ports.
             {"http://h:65536/", nullptr, url_error::invalid_port},
             {"http://h:99999999999999999999/", nullptr, url_error::invalid_port},
             {"http://h:8o/", nullptr, url_error::invalid_port},
             {"http://h:-1/", nullptr, url_error::invalid_port},
             {"http://h: 80/", nullptr, url_error::invalid_port},
             {"foo://h:x/", nullptr, url_error::invalid_port},
             // IPv4: a host that ends in a number must be an address.
             {"http://256.0.0.1/", nullptr, url_error::invalid_ipv4},
             {"http://1.2.3.4.5/", nullptr, url_error::invalid_ipv4},
             {"http://1.2.3.09/", nullptr, url_error::invalid_ipv4},
             {"http://4294967296/", nullptr, url_error::invalid_ipv4},
             {"http://0x100000000/", nullptr, url_error::invalid_ipv4},
             {"http://1.16777216/", nullptr, url_error::invalid_ipv4},
             {"http://foo.0x4/", nullptr, url_error::invalid_ipv4},
             {"http://example.123/", nullptr, url_error::invalid_ipv4},
             {"http://1..2/", nullptr, url_error::invalid_ipv4},
             // IPv6.
             {"http://[::1/", nullptr, url_error::invalid_ipv6},
             {"http://[:::1]/", nullptr, url_error::invalid_ipv6},
             {"http://[1::2::3]/", nullptr, url_error::invalid_ipv6},
             {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, url_error::invalid_ipv6},
             {"http://[1:2:3:4:5:6:7]/", nullptr, url_error::invalid_ipv6},
             {"http://[1:]/", nullptr, url_error::invalid_ipv6},
             {"http://[:1]/", nullptr, url_error::invalid_ipv6},
             {"http://[12345::]/", nullptr, url_error::invalid_ipv6},
             {"http://[::1.2.3]/", nullptr, url_error::invalid_ipv6},
             {"http://[::1.2.3.4.5]/", nullptr, url_error::invalid_ipv6},
             {"http://[::1.2.3.04]/", nullptr, url_error::invalid_ipv6},
             {"http://[::1.2.3.256]/", nullptr, url_error::invalid_ipv6},
             {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, url_error::invalid_ipv6},
             {"http://[g::]/", nullptr, url_error::invalid_ipv6},
             {"http://[]/", nullptr, url_error::invalid_ipv6},
             {"foo://[x]/", nullptr, url_error::invalid_ipv6},
             // Forbidden code points in domains and opaque hosts.
             {"http://a b/", nullptr, url_error::invalid_domain_character},
             {"http://a<b/", nullptr, url_error::invalid_domain_character},
             {"http://a^b/", nullptr, url_error::invalid_domain_character},
             {"http://a|b/", nullptr, url_error::invalid_domain_character},
             {"http://a%25b/", nullptr, url_error::invalid_domain_character},
             {"http://a%2Fb/", nullptr, url_error::invalid_domain_character},
             {"http://a%00b/", nullptr, url_error::invalid_domain_character},
             {"http://a\x7F"
              "b/",
              nullptr, url_error::invalid_domain_character},
             {"http://a%20b/", nullptr, url_error::invalid_domain_character},
             {"http://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x81/", nullptr,
              url_error::invalid_domain_character},
             {"file://a:80/", nullptr, url_error::invalid_domain_character},
             {"foo://a b/", nullptr, url_error::invalid_domain_character},
             {"foo://a<b/", nullptr, url_error::invalid_domain_character},
             // Domains that UTS #46 refuses, or that map to nothing.
             {"http://\xC2\xAD/", nullptr, url_error::invalid_idna},
             {"http://a\xE2\x80\x8D"
              "b/",
              nullptr, url_error::invalid_idna},
             {"http://a\xD7\x90.com/", nullptr, url_error::invalid_idna},
             {"http://xn--ab-/", nullptr, url_error::invalid_idna},
             {"http://\xEF\xBF\xBD/", nullptr, url_error::invalid_idna},
             {"http://%ff/", nullptr, url_error::invalid_idna},
             {"http://\xE2\x98\x83%ff/", nullptr, url_error::invalid_idna},
         }) {
        SCOPED_TRACE(std::string("input: ") + c.input);
        Result<Url> url = parse_against(c.input, c.base);
        ASSERT_FALSE(url.ok()) << url->href();
        EXPECT_EQ(url.error().text, c.error);
    }
}

// Inputs longer than 4 GB are refused before a byte of them is read; the mapping reserves the
// length without backing it with memory.
TEST(UrlParse, InputsOver4GbAreRefused) {
    constexpr std::size_t kLength = (std::size_t{1} << 32) + 1;
    void* memory =
        mmap(nullptr, kLength, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Result<Url> url = Url::parse(std::string_view(static_cast<const char*>(memory), kLength));
    munmap(memory, kLength);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().text, url_error::too_long);
}

}  // namespace
}  // namespace pennon::url
