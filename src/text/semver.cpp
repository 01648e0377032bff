/*
 * Parses a version string from the right. Build metadata is cut off at the first "+", then the
 * pre-release at the first "-" of what remains. The core must then be exactly three numbers.
 * Pre-release and build identifiers are only checked and are kept as raw text. Each failure
 * returns at once with a message naming the part.
 */
#include "text/semver.h"

#include <limits>

namespace pennon::text {

namespace {

// Pre-release identifiers that are all digits may not start with a zero; build identifiers may.
enum class NumericIdentifiers { NoLeadingZero, AnyDigits };

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII letters, digits and the hyphen only; any other byte, including non-ASCII, is rejected.
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// <numeric identifier> ::= "0" | <positive digit> | <positive digit> <digits>
Result<std::uint64_t> parse_numeric(std::string_view text, std::string_view part) {
    // An empty part comes from adjacent or edge dots, e.g. "1..2" gives an empty minor.
    if (text.empty()) {
        return fail("empty " + std::string(part) + " version number");
    }
    for (char c : text) {
        if (!is_digit(c)) {
            return fail("unexpected character in " + std::string(part) + " version number");
        }
    }
    // "0" alone is allowed and "01" is not. Digits are checked first, so "0x" reports an
    // unexpected character instead.
    if (text.size() > 1 && text.front() == '0') {
        return fail("leading zero in " + std::string(part) + " version number");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // The test value > (max - digit) / 10 is equivalent to value * 10 + digit overflowing.
        // With max 18446744073709551615, "…616" fails on its last digit: 1844674407370955161 >
        // 1844674407370955160. "…615" passes.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return fail(std::string(part) + " version number is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// <dot-separated pre-release identifiers> and <dot-separated build identifiers>: non-empty
// identifiers of [0-9A-Za-z-]; numeric pre-release identifiers carry no leading zero.
Result<void> check_identifiers(std::string_view text, std::string_view part,
                               NumericIdentifiers numeric_rule) {
    std::size_t start = 0;
    while (true) {
        // Each pass takes the text up to the next dot. A trailing dot or an empty part gives an
        // empty last identifier, so "alpha." and "1.0.0-" are both rejected.
        std::size_t end = text.find('.', start);
        std::string_view identifier = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (identifier.empty()) {
            return fail("empty " + std::string(part) + " identifier");
        }
        bool numeric = true;
        for (char c : identifier) {
            if (!is_identifier_char(c)) {
                return fail("unexpected character in " + std::string(part));
            }
            numeric = numeric && is_digit(c);
        }
        // The rule applies only to all-digit identifiers: "01" is rejected in a pre-release but
        // allowed in build metadata, and "0a" is allowed in both.
        if (numeric_rule == NumericIdentifiers::NoLeadingZero && numeric && identifier.size() > 1 &&
            identifier.front() == '0') {
            return fail("leading zero in " + std::string(part) + " identifier");
        }
        if (end == std::string_view::npos) {
            return {};
        }
        start = end + 1;
    }
}

}  // namespace

// Semantic Versioning 2.0.0, "Backus–Naur Form Grammar for Valid SemVer Versions":
//   <valid semver> ::= <version core>
//                    | <version core> "-" <pre-release>
//                    | <version core> "+" <build>
//                    | <version core> "-" <pre-release> "+" <build>
//   <version core> ::= <major> "." <minor> "." <patch>
Result<SemVer> parse_semver(std::string_view text) {
    std::string_view build;
    bool has_build = false;
    // The "+" is split off first, so hyphens in build metadata stay there: "1.0.0-rc+b-1" gives
    // build "b-1" and leaves "1.0.0-rc".
    if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        build = text.substr(plus + 1);
        text = text.substr(0, plus);
        has_build = true;
    }
    std::string_view pre_release;
    bool has_pre_release = false;
    // Only the first hyphen splits, so "1.0.0-a-b" gives the pre-release "a-b".
    if (std::size_t hyphen = text.find('-'); hyphen != std::string_view::npos) {
        pre_release = text.substr(hyphen + 1);
        text = text.substr(0, hyphen);
        has_pre_release = true;
    }

    std::size_t first_dot = text.find('.');
    std::size_t second_dot =
        first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) {
        return fail("expected three dot-separated version numbers");
    }
    auto major = parse_numeric(text.substr(0, first_dot), "major");
    if (!major) return major.error();
    auto minor = parse_numeric(text.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
    if (!minor) return minor.error();
    auto patch = parse_numeric(text.substr(second_dot + 1), "patch");
    if (!patch) return patch.error();

    // The flags separate a present but empty part from an absent one: "1.0.0-" is checked and
    // fails, while "1.0.0" skips the check.
    if (has_pre_release) {
        if (auto checked =
                check_identifiers(pre_release, "pre-release", NumericIdentifiers::NoLeadingZero);
            !checked) {
            return checked.error();
        }
    }
    if (has_build) {
        if (auto checked =
                check_identifiers(build, "build metadata", NumericIdentifiers::AnyDigits);
            !checked) {
            return checked.error();
        }
    }
    // An absent pre-release or build is stored as an empty string.
    return SemVer{*major, *minor, *patch, std::string(pre_release), std::string(build)};
}

}  // namespace pennon::text
