// Host forms: domains through UTS #46, IPv4 in each number form, IPv6 with compression and
// embedded IPv4, opaque hosts of non-special schemes.
#include <gtest/gtest.h>

#include "url/url.h"

namespace pennon::url {
namespace {

struct HostCase {
    const char* input;  // a whole URL
    const char* host;   // its serialised host
    HostKind kind;
};

void expect_hosts(const std::vector<HostCase>& cases) {
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.input);
        Result<Url> url = Url::parse(c.input);
        ASSERT_TRUE(url.ok()) << url.error().text;
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->host_kind(), c.kind);
    }
}

TEST(UrlHost, Domains) {
    expect_hosts({
        {"http://EXAMPLE.COM/", "example.com", HostKind::Domain},
        {"http://ExAmPlE.CoM./", "example.com.", HostKind::Domain},
        {"http://./", ".", HostKind::Domain},
        {"http://a..b/", "a..b", HostKind::Domain},
        {"http://-a-.b_c/", "-a-.b_c", HostKind::Domain},
        {"http://%65xample.com/", "example.com", HostKind::Domain},
        {"http://B\xC3\xBC"
         "cher.example/",
         "xn--bcher-kva.example", HostKind::Domain},
        {"http://B\xC3\x9C"
         "CHER.example/",
         "xn--bcher-kva.example", HostKind::Domain},
        {"http://%62%C3%BCcher.example/", "xn--bcher-kva.example", HostKind::Domain},
        {"http://XN--BCHER-KVA.example/", "xn--bcher-kva.example", HostKind::Domain},
        // Non-transitional: sharp s and final sigma are kept, not mapped to "ss" and sigma.
        {"http://fa\xC3\x9F.de/", "xn--fa-hia.de", HostKind::Domain},
        {"http://\xCF\x82.gr/", "xn--3xa.gr", HostKind::Domain},
        {"http://\xE2\x98\x83.net/", "xn--n3h.net", HostKind::Domain},
        // Full-width letters and the ideographic full stop map to their ASCII forms.
        {"http://\xEF\xBC\xA7\xEF\xBC\xAF\xEF\xBC\xAF.com/", "goo.com", HostKind::Domain},
        {"http://example\xE3\x80\x82"
         "com/",
         "example.com", HostKind::Domain},
        // A label may be longer than 63 characters without beStrict.
        {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com",
         HostKind::Domain},
        {"http://localhost/", "localhost", HostKind::Domain},
    });
}

TEST(UrlHost, Ipv4NumberForms) {
    expect_hosts({
        {"http://192.168.0.1/", "192.168.0.1", HostKind::Ipv4},
        {"http://0300.0250.0.01/", "192.168.0.1", HostKind::Ipv4},
        {"http://0xC0.0xa8.0X0.0x1/", "192.168.0.1", HostKind::Ipv4},
        {"http://3232235521/", "192.168.0.1", HostKind::Ipv4},
        {"http://0xc0a80001/", "192.168.0.1", HostKind::Ipv4},
        {"http://030052000001/", "192.168.0.1", HostKind::Ipv4},
        {"http://192.168.1/", "192.168.0.1", HostKind::Ipv4},
        {"http://192.11010049/", "192.168.0.1", HostKind::Ipv4},
        {"http://1.2.3.4./", "1.2.3.4", HostKind::Ipv4},
        {"http://0x/", "0.0.0.0", HostKind::Ipv4},
        {"http://0/", "0.0.0.0", HostKind::Ipv4},
        {"http://00000000000000000001/", "0.0.0.1", HostKind::Ipv4},
        {"http://4294967295/", "255.255.255.255", HostKind::Ipv4},
        {"http://%31.%32.%33.%34/", "1.2.3.4", HostKind::Ipv4},
        {"http://\xEF\xBC\x91.2.3.4/", "1.2.3.4", HostKind::Ipv4},
        // Not ending in a number: a domain.
        {"http://1.2.3.4a/", "1.2.3.4a", HostKind::Domain},
        {"http://0x1g/", "0x1g", HostKind::Domain},
        // Non-special schemes have opaque hosts, never addresses.
        {"foo://1.2.3.4/", "1.2.3.4", HostKind::Opaque},
        {"foo://0x7f.1/", "0x7f.1", HostKind::Opaque},
    });
}

TEST(UrlHost, Ipv6) {
    expect_hosts({
        {"http://[::1]/", "[::1]", HostKind::Ipv6},
        {"http://[::]/", "[::]", HostKind::Ipv6},
        {"http://[0:0:0:0:0:0:0:1]/", "[::1]", HostKind::Ipv6},
        {"http://[1:0:0:0:0:0:0:0]/", "[1::]", HostKind::Ipv6},
        {"http://[1:2:3:4:5:6:7:8]/", "[1:2:3:4:5:6:7:8]", HostKind::Ipv6},
        {"http://[1:0:2:3:4:5:6:7]/", "[1:0:2:3:4:5:6:7]", HostKind::Ipv6},
        // The longest run of zeros is compressed; the first one when two are as long.
        {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]", HostKind::Ipv6},
        {"http://[1:0:0:2:0:0:3:4]/", "[1::2:0:0:3:4]", HostKind::Ipv6},
        {"http://[0:0:1:0:0:0:0:0]/", "[0:0:1::]", HostKind::Ipv6},
        {"http://[AbCd:0EF::0001]/", "[abcd:ef::1]", HostKind::Ipv6},
        {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]", HostKind::Ipv6},
        {"http://[1:2:3:4:5:6:1.2.3.4]/", "[1:2:3:4:5:6:102:304]", HostKind::Ipv6},
        {"http://[::127.0.0.1]/", "[::7f00:1]", HostKind::Ipv6},
        {"foo://[::1]/", "[::1]", HostKind::Ipv6},
    });
}

TEST(UrlHost, OpaqueHosts) {
    expect_hosts({
        {"foo://EXAMPLE.com/", "EXAMPLE.com", HostKind::Opaque},
        {"foo://ex%41mple/", "ex%41mple", HostKind::Opaque},
        {"foo://\xC3\xBC/", "%C3%BC", HostKind::Opaque},
        {"foo://a%/", "a%", HostKind::Opaque},
        {"foo://a!$&'()*+,;=b/", "a!$&'()*+,;=b", HostKind::Opaque},
        {"foo:///x", "", HostKind::Empty},
    });
}

TEST(UrlHost, DomainToAsciiStrictness) {
    // beStrict adds the STD3 rules, hyphen checks and DNS lengths.
    EXPECT_EQ(*domain_to_ascii("a_b.com"), "a_b.com");
    EXPECT_FALSE(domain_to_ascii("a_b.com", true).ok());
    EXPECT_EQ(*domain_to_ascii("-a.com"), "-a.com");
    EXPECT_FALSE(domain_to_ascii("-a.com", true).ok());
    EXPECT_FALSE(domain_to_ascii(std::string(64, 'a') + ".com", true).ok());
    EXPECT_EQ(*domain_to_ascii("B\xC3\xBC"
                               "cher.example",
                               true),
              "xn--bcher-kva.example");
}

}  // namespace
}  // namespace pennon::url
