/*
 * Builds a fixed list of absolute URLs for the parse benchmark. One seeded Sequence makes every
 * random choice, so the list is the same on every run. About 5% are file URLs and the rest are web
 * URLs with a varied scheme, credentials, host, port, path, query and fragment. Each URL's draws
 * come in call order from the shared Sequence, so adding, removing or reordering a draw changes
 * every URL after it.
 */
#include "real_looking_urls.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// A small linear congruential generator: unlike the standard distributions, its sequence is
// the same with every standard library.
class Sequence {
  public:
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Returns the top 31 bits of the 64-bit state.
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // For example, below(6) gives 0 to 5.
    std::size_t below(std::size_t bound) { return next() % bound; }
    // True for a draw of 0 to chance - 1, so percent(70) holds about 70% of the time.
    bool percent(unsigned chance) { return below(100) < chance; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

  private:
    std::uint64_t state_ = 0x5eed;
};

constexpr std::array<std::string_view, 24> kWords{
    "shop",    "orders",  "api",    "v2",       "customers", "invoice", "print",  "static",
    "images",  "product", "search", "account",  "settings",  "reports", "2024",   "receipts",
    "catalog", "item",    "cart",   "checkout", "help",      "docs",    "assets", "login"};
constexpr std::array<std::string_view, 14> kSites{"example.com",
                                                  "pennon.example",
                                                  "shop.example.org",
                                                  "cdn.example.net",
                                                  "Example.COM",
                                                  "docs.example.io",
                                                  "b\xC3\xBC"
                                                  "cher.example",
                                                  "m\xC3\xBCnchen.example",
                                                  "xn--bcher-kva.example",
                                                  "192.168.1.20",
                                                  "10.0.0.7",
                                                  "[2001:db8::1]",
                                                  "localhost",
                                                  "static.assets.example.co.uk"};
constexpr std::array<std::string_view, 4> kSubdomains{"www.", "api.", "m.", "eu.west."};
constexpr std::array<std::string_view, 4> kPorts{":8080", ":8443", ":443", ":3000"};
constexpr std::array<std::string_view, 6> kKeys{"id", "page", "q", "sort", "lang", "utm_source"};
constexpr std::array<std::string_view, 6> kValues{"42",  "2",     "receipt%20printer",
                                                  "asc", "de-CH", "newsletter"};
constexpr std::array<std::string_view, 4> kFiles{"index.html", "app.js", "logo.png", "a.pdf"};

std::string web_url(Sequence& seq) {
    // The second draw happens only when the first fails. That gives about 70% https, 25.5% http
    // (85% of the remaining 30%) and 4.5% ftp.
    std::string url = seq.percent(70) ? "https://" : seq.percent(85) ? "http://" : "ftp://";
    if (seq.percent(3)) url += "user:secret@";
    std::string_view site = seq.pick(kSites);
    // Skips the subdomain when the site starts with '[' or a digit, so IPv6 and IPv4 literals keep
    // their plain form. The 20% draw is still taken.
    if (seq.percent(20) && site.find_first_of("[0123456789") != 0) url += seq.pick(kSubdomains);
    url += site;
    if (seq.percent(10)) url += seq.pick(kPorts);
    std::size_t segments = seq.below(6);
    for (std::size_t i = 0; i < segments; ++i) {
        url += '/';
        // The ".." segments make the parser remove dot segments.
        url += seq.percent(4) ? ".." : seq.pick(kWords);
    }
    if (seq.percent(30)) {
        url += '/';
        url += seq.pick(kFiles);
    } else if (segments == 0 || seq.percent(30)) {
        url += '/';
    }
    if (seq.percent(40)) {
        std::size_t pairs = 1 + seq.below(3);
        for (std::size_t i = 0; i < pairs; ++i) {
            // The first pair opens the query with '?' and later pairs join with '&'.
            url += i == 0 ? '?' : '&';
            url += seq.pick(kKeys);
            url += '=';
            url += seq.pick(kValues);
        }
    }
    if (seq.percent(10)) {
        url += '#';
        url += seq.pick(kWords);
    }
    return url;
}

std::string file_url(Sequence& seq) {
    std::string url = "file:///home/cashier";
    std::size_t segments = 1 + seq.below(3);
    for (std::size_t i = 0; i < segments; ++i) {
        url += '/';
        url += seq.pick(kWords);
    }
    url += '/';
    url += seq.pick(kFiles);
    return url;
}

}  // namespace

std::vector<std::string> real_looking_urls(std::size_t count) {
    Sequence seq;
    std::vector<std::string> urls;
    urls.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        urls.push_back(seq.percent(5) ? file_url(seq) : web_url(seq));
    return urls;
}
