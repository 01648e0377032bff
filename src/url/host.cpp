#include "url/host.h"

#include <optional>
#include <vector>

#include "url/code_points.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace pennon::url {
namespace {

std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = input.find('.', start)) != std::string_view::npos;
         start = dot + 1) {
        parts.push_back(input.substr(start, dot - start));
    }
    parts.push_back(input.substr(start));
    return parts;
}

// The IPv4 number parser. Numbers too large for 64 bits saturate: they fail the range checks
// all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // "1. If input is the empty string, then return failure."
    if (input.empty()) return std::nullopt;
    // "3. If input contains at least two code points and the first two code points are either
    // "0X" or "0x": remove the first two code points from input, set R to 16.
    //  4. Otherwise, if input contains at least two code points and the first code point is
    // U+0030 (0): remove the first code point from input, set R to 8."
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // "5. If input is the empty string, then return (0, true)."
    // "6. If input contains a code point that is not a radix-R digit, then return failure."
    // "7. Let output be the mathematical integer value that is represented by input in radix-R."
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
    std::uint64_t output = 0;
    for (char c : input) {
        unsigned digit;
        if (is_ascii_digit(c)) {
            digit = c - '0';
        } else if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = (c | 0x20) - 'a' + 10;
        } else {
            return std::nullopt;
        }
        if (digit >= radix) return std::nullopt;
        output = output >= kSaturated ? kSaturated : output * radix + digit;
    }
    return output;
}

// The ends-in-a-number checker.
bool ends_in_a_number(std::string_view input) {
    // "1. Let parts be the result of strictly splitting input on U+002E (.).
    //  2. If the last item in parts is the empty string, then: if parts's size is 1, return
    // false; remove the last item from parts.
    //  3. Let last be the last item in parts."
    if (input.empty()) return false;
    if (input.back() == '.') input.remove_suffix(1);
    std::string_view last = input.substr(input.rfind('.') + 1);
    // "4. If last is non-empty and contains only ASCII digits, then return true.
    //  5. If parsing last as an IPv4 number does not return failure, then return true."
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

// The opaque-host parser.
Result<Host> parse_opaque_host(std::string_view input) {
    // "1. If input contains a forbidden host code point, host-invalid-code-point validation
    // error, return failure."
    for (char c : input) {
        if (is_forbidden_host_code_point(c))
            return fail(std::string(url_error::invalid_domain_character));
    }
    // "4. Return the result of running UTF-8 percent-encode on input using the C0 control
    // percent-encode set."
    Host host{HostKind::Opaque, {}};
    append_percent_encoded(host.text, input, EncodeSet::C0Control);
    if (host.text.empty()) host.kind = HostKind::Empty;
    return host;
}

}  // namespace

// The IPv4 parser.
Result<std::uint32_t> parse_ipv4(std::string_view input) {
    Error invalid = fail(std::string(url_error::invalid_ipv4));
    // "1. Let parts be the result of strictly splitting input on U+002E (.).
    //  2. If the last item in parts is the empty string: IPv4-empty-part validation error; if
    // parts's size is greater than 1, then remove the last item from parts.
    //  3. If parts's size is greater than 4, IPv4-too-many-parts validation error, return
    // failure."
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return invalid;
    // "5. For each part of parts: let result be the result of parsing part; if result is
    // failure, IPv4-non-numeric-part validation error, return failure."
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<std::uint64_t> number = parse_ipv4_number(part);
        if (!number) return invalid;
        numbers.push_back(*number);
    }
    // "7. If any but the last item in numbers is greater than 255, then return failure.
    //  8. If the last item in numbers is greater than or equal to 256^(5 − numbers's size),
    // then return failure."
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return invalid;
    }
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return invalid;
    // "9. Let ipv4 be the last item in numbers. 10. Remove the last item from numbers.
    //  11. Let counter be 0. 12. For each n of numbers: increment ipv4 by n × 256^(3 − counter);
    // increment counter by 1."
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter) {
        ipv4 += numbers[counter] << (8 * (3 - counter));
    }
    return static_cast<std::uint32_t>(ipv4);
}

// The IPv6 parser.
Result<Ipv6Address> parse_ipv6(std::string_view input) {
    Error invalid = fail(std::string(url_error::invalid_ipv6));
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    auto c = [&]() -> char { return pointer < input.size() ? input[pointer] : '\0'; };
    auto at_eof = [&] { return pointer >= input.size(); };

    // "5. If c is U+003A (:), then: if remaining does not start with U+003A (:), IPv6-invalid-
    // compression validation error, return failure; increase pointer by 2; increase pieceIndex
    // by 1 and then set compress to pieceIndex."
    if (c() == ':') {
        if (input.substr(1, 1) != ":") return invalid;
        pointer += 2;
        compress = ++piece_index;
    }
    // "6. While c is not the EOF code point:"
    while (!at_eof()) {
        // "1. If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure."
        if (piece_index == 8) return invalid;
        // "2. If c is U+003A (:), then: if compress is non-null, IPv6-multiple-compression
        // validation error, return failure; increase pointer and pieceIndex by 1, set compress
        // to pieceIndex, and then continue."
        if (c() == ':') {
            if (compress) return invalid;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        // "3. Let value and length be 0.
        //  4. While length is less than 4 and c is an ASCII hex digit, set value to value ×
        // 0x10 + c interpreted as hexadecimal number, and increase pointer and length by 1."
        std::uint32_t value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_eof() && is_ascii_hex_digit(c())) {
            char digit = c();
            value = value * 16 + (is_ascii_digit(digit) ? digit - '0' : (digit | 0x20) - 'a' + 10);
            ++pointer;
            ++length;
        }
        // "5. If c is U+002E (.), then:"
        if (c() == '.' && !at_eof()) {
            // "1. If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return
            // failure. 2. Decrease pointer by length. 3. If pieceIndex is greater than 6,
            // IPv4-in-IPv6-too-many-pieces validation error, return failure."
            if (length == 0) return invalid;
            pointer -= length;
            if (piece_index > 6) return invalid;
            // "4. Let numbersSeen be 0. 5. While c is not the EOF code point:"
            int numbers_seen = 0;
            while (!at_eof()) {
                // "2. If numbersSeen is greater than 0, then: if c is a U+002E (.) and
                // numbersSeen is less than 4, then increase pointer by 1; otherwise, return
                // failure. 3. If c is not an ASCII digit, return failure."
                if (numbers_seen > 0) {
                    if (c() == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return invalid;
                    }
                }
                if (at_eof() || !is_ascii_digit(c())) return invalid;
                // "4. While c is an ASCII digit: let number be c interpreted as decimal number;
                // if ipv4Piece is null, set ipv4Piece to number; otherwise, if ipv4Piece is 0,
                // return failure; otherwise set ipv4Piece to ipv4Piece × 10 + number. If
                // ipv4Piece is greater than 255, return failure. Increase pointer by 1."
                std::optional<std::uint32_t> ipv4_piece;
                while (!at_eof() && is_ascii_digit(c())) {
                    std::uint32_t number = c() - '0';
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return invalid;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return invalid;
                    ++pointer;
                }
                // "5. Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
                //  6. Increase numbersSeen by 1. 7. If numbersSeen is 2 or 4, then increase
                // pieceIndex by 1."
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            // "6. If numbersSeen is not 4, return failure. 7. Break."
            if (numbers_seen != 4) return invalid;
            break;
        }
        // "6. Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point,
        // IPv6-invalid-code-point validation error, return failure.
        //  7. Otherwise, if c is not the EOF code point, return failure."
        if (!at_eof() && c() == ':') {
            ++pointer;
            if (at_eof()) return invalid;
        } else if (!at_eof()) {
            return invalid;
        }
        // "8. Set address[pieceIndex] to value. 9. Increase pieceIndex by 1."
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // "7. If compress is non-null, then: let swaps be pieceIndex − compress; set pieceIndex to
    // 7; while pieceIndex is not 0 and swaps is greater than 0, swap address[pieceIndex] with
    // address[compress + swaps − 1], and then decrease both pieceIndex and swaps by 1.
    //  8. Otherwise, if compress is null and pieceIndex is not 8, return failure."
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return invalid;
    }
    return address;
}

// The IPv4 serializer: four decimal numbers joined by ".".
std::string serialize_ipv4(std::uint32_t address) {
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) output.push_back('.');
    }
    return output;
}

// The IPv6 serializer.
std::string serialize_ipv6(const Ipv6Address& address) {
    // "2. Let compress be an index to the first IPv6 piece in the first longest sequences of
    // address's IPv6 pieces that are 0. If there is no sequence of address's IPv6 pieces that
    // are 0 that is longer than 1, then set compress to null."
    std::optional<std::size_t> compress;
    std::size_t longest = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t run = 0;
        while (i + run < 8 && address[i + run] == 0) ++run;
        if (run > longest) {
            longest = run;
            compress = i;
        }
        i += run == 0 ? 1 : run;
    }
    // "4. For each pieceIndex in the range 0 to 7, inclusive: if ignore0 is true and
    // address[pieceIndex] is 0, then continue; otherwise, if ignore0 is true, set ignore0 to
    // false. If compress is pieceIndex, then: let separator be "::" if pieceIndex is 0, and
    // U+003A (:) otherwise; append separator to output; set ignore0 to true and continue.
    // Append address[pieceIndex], represented as the shortest possible lowercase hexadecimal
    // number, to output. If pieceIndex is not 7, then append U+003A (:) to output."
    static constexpr char kHex[] = "0123456789abcdef";
    std::string output;
    bool ignore0 = false;
    for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
        if (ignore0 && address[piece_index] == 0) continue;
        ignore0 = false;
        if (compress == piece_index) {
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::uint16_t piece = address[piece_index];
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (piece >> shift) & 0xF;
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            output.push_back(kHex[digit]);
        }
        if (piece_index != 7) output.push_back(':');
    }
    return output;
}

// The host parser, given input and isOpaque.
Result<Host> parse_host(std::string_view input, HostSyntax syntax) {
    // "1. If input starts with U+005B ([), then: if input does not end with U+005D (]),
    // IPv6-unclosed validation error, return failure; return the result of IPv6 parsing input
    // with its leading U+005B ([) and trailing U+005D (]) removed."
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']')
            return fail(std::string(url_error::invalid_ipv6));
        Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return address.error();
        return Host{HostKind::Ipv6, "[" + serialize_ipv6(*address) + "]"};
    }
    // "2. If isOpaque is true, then return the result of opaque-host parsing input."
    if (syntax == HostSyntax::Opaque) return parse_opaque_host(input);
    // "3. Assert: input is not the empty string.
    //  4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding
    // of input.
    //  5. Let asciiDomain be the result of running domain to ASCII with domain and false.
    //  6. If asciiDomain is failure, then return failure."
    Result<std::string> ascii_domain = domain_to_ascii(percent_decode(input));
    if (!ascii_domain) return ascii_domain.error();
    // "7. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
    //  8. Return asciiDomain."
    if (ends_in_a_number(*ascii_domain)) {
        Result<std::uint32_t> address = parse_ipv4(*ascii_domain);
        if (!address) return address.error();
        return Host{HostKind::Ipv4, serialize_ipv4(*address)};
    }
    return Host{HostKind::Domain, std::move(*ascii_domain)};
}

}  // namespace pennon::url
