// Domain to ASCII through ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include <limits>
#include <memory>

#include "base/fatal.h"
#include "url/code_points.h"
#include "url/url.h"

namespace pennon::url {
namespace {

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaCloser>;

// UseSTD3ASCIIRules follows beStrict; Transitional_Processing is false; CheckBidi and
// CheckJoiners are true. ICU always checks hyphens and DNS lengths, so those errors are ignored
// below unless beStrict asks for them.
UidnaPtr open_uts46(bool use_std3_rules) {
    std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
    if (use_std3_rules) options |= UIDNA_USE_STD3_RULES;
    UErrorCode status = U_ZERO_ERROR;
    UidnaPtr idna{uidna_openUTS46(options, &status)};
    if (U_FAILURE(status)) fatal(std::string("ICU cannot open UTS #46: ") + u_errorName(status));
    return idna;
}

const UIDNA& uts46(bool be_strict) {
    static const UidnaPtr lenient = open_uts46(false);
    static const UidnaPtr strict = open_uts46(true);
    return be_strict ? *strict : *lenient;
}

// Errors of the CheckHyphens and VerifyDnsLength steps, which apply only when beStrict is true.
constexpr std::uint32_t kStrictOnlyErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// For ASCII input in which no label starts with "xn--", UTS #46 ToASCII with these options
// only lower-cases; the standard notes this equivalence, and it spares ICU the common case.
bool is_plain_ascii(std::string_view domain) {
    bool label_start = true;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        if (static_cast<unsigned char>(domain[i]) >= 0x80) return false;
        if (label_start && domain.size() - i >= 4 && ascii_lower(domain[i]) == 'x' &&
            ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
            return false;
        }
        label_start = domain[i] == '.';
    }
    return true;
}

Result<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
    Error invalid = fail(std::string(url_error::invalid_idna));
    if (domain.size() > std::numeric_limits<std::int32_t>::max() / 4) return invalid;
    std::string result(domain.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t length = uidna_nameToASCII_UTF8(
            &uts46(be_strict), domain.data(), static_cast<std::int32_t>(domain.size()),
            result.data(), static_cast<std::int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        std::uint32_t errors = info.errors;
        if (!be_strict) errors &= ~kStrictOnlyErrors;
        if (U_FAILURE(status) || errors != 0) return invalid;
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return invalid;
}

}  // namespace

// Domain to ASCII, given a domain and beStrict.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    // "1. Let result be the result of running Unicode ToASCII with domain_name set to domain,
    // CheckHyphens set to beStrict, CheckBidi set to true, CheckJoiners set to true,
    // UseSTD3ASCIIRules set to beStrict, Transitional_Processing set to false, VerifyDnsLength
    // set to beStrict, and IgnoreInvalidPunycode set to false.
    //  2. If result is a failure value, domain-to-ASCII validation error, return failure."
    std::string result;
    if (!be_strict && is_plain_ascii(domain)) {
        result.reserve(domain.size());
        for (char c : domain) result.push_back(ascii_lower(c));
    } else {
        Result<std::string> converted = uts46_to_ascii(domain, be_strict);
        if (!converted) return converted.error();
        result = std::move(*converted);
    }
    // "3. If result is the empty string, domain-to-ASCII validation error, return failure.
    //  4. If result contains a forbidden domain code point, domain-invalid-code-point
    // validation error, return failure."
    if (result.empty()) return fail(std::string(url_error::invalid_idna));
    for (char c : result) {
        if (is_forbidden_domain_code_point(c)) {
            return fail(std::string(url_error::invalid_domain_character));
        }
    }
    return result;
}

}  // namespace pennon::url
