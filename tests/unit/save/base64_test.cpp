/*
 * Checks base64_decode, mostly after trim_white_space, against fixed inputs with their exact error
 * texts and against GLib's encoder on random bytes. Decoding uses the standard alphabet with
 * required padding: any byte outside it, including white space left inside after trimming, is
 * reported with its value and offset. A length leaving one symbol over a multiple of four reports
 * the length; two or three over report invalid padding.
 */
#include "text/base64.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/white_space.h"

namespace pennon::text {
namespace {

// bytes is checked only when error is empty; otherwise the decode must fail with exactly that
// text.
struct DecodeCase {
    std::string input;
    std::vector<std::uint8_t> bytes;  // when `error` is empty
    std::string error;
};

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// Each case goes through the same trim-then-decode that a save applies to `b64`.
TEST(Base64Decode, CasesAndTheirExactErrors) {
    // Worked case: in QUK= the symbols Q, U, K have values 16, 20, 10, bits 010000 010100 001010;
    // the first 16 bits give 0x41 0x42 and the two spare bits 10 are not zero, so K (byte 75) at
    // offset 2 is rejected, while QUI= leaves 00 and decodes.
    const DecodeCase cases[] = {
        {"", {}, ""},
        {"QQ==", {0x41}, ""},
        {"QUJD", {0x41, 0x42, 0x43}, ""},
        {"QUI=", {0x41, 0x42}, ""},
        {"QUJDRA==", bytes_of("ABCD"), ""},
        {"QUJD\n", {0x41, 0x42, 0x43}, ""},
        {"\xC2\xA0QUJD", {0x41, 0x42, 0x43}, ""},             // no-break space in front
        {"QUJD\xC2\xA0", {0x41, 0x42, 0x43}, ""},             // and at the end
        {" \t\r\n\xE3\x80\x80QQ==\xE2\x80\xA8", {0x41}, ""},  // ideographic space, line separator
        {"  \n ", {}, ""},                                    // all blank: zero bytes
        {"+/+/", {0xFB, 0xFF, 0xBF}, ""},
        {"QU JD", {}, "Invalid symbol 32, offset 2."},
        {"QUJD\nQUJD", {}, "Invalid symbol 10, offset 4."},
        {"QQ", {}, "Invalid padding"},
        {"QQ=", {}, "Invalid padding"},
        {"QUJ", {}, "Invalid padding"},
        {"QUJDQQ", {}, "Invalid padding"},
        {"Q", {}, "Invalid input length: 1"},
        {"QUJDQ", {}, "Invalid input length: 5"},
        {"QUJD=", {}, "Invalid symbol 61, offset 4."},
        {"QQ=Q", {}, "Invalid symbol 61, offset 2."},
        {"Q===", {}, "Invalid symbol 61, offset 1."},
        {"=QQQ", {}, "Invalid symbol 61, offset 0."},
        {"QQ==QUJD", {}, "Invalid symbol 61, offset 2."},
        {"QQ=!", {}, "Invalid symbol 33, offset 3."},
        {"QR==", {}, "Invalid last symbol 82, offset 1."},
        {"QUK=", {}, "Invalid last symbol 75, offset 2."},
        {"!QUJ!", {}, "Invalid symbol 33, offset 4."},
        {"!QUJD", {}, "Invalid symbol 33, offset 0."},
        {"QUJ-", {}, "Invalid symbol 45, offset 3."},
        {"QUJ_", {}, "Invalid symbol 95, offset 3."},
        {"QU\xC2\xA0JD", {}, "Invalid symbol 194, offset 2."},      // white space inside stays
        {"\xEF\xBB\xBFQQ==", {}, "Invalid symbol 239, offset 0."},  // U+FEFF is not White_Space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input: \"" + c.input + "\"");
        auto decoded = base64_decode(trim_white_space(c.input));
        if (c.error.empty()) {
            ASSERT_TRUE(decoded.ok()) << decoded.error().text;
            EXPECT_EQ(*decoded, c.bytes);
        } else {
            ASSERT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.error().text, c.error);
        }
    }
}

// Every length from 0 to 64 (all three padding forms), plus a few large ones, against GLib's
// encoder.
TEST(Base64Decode, RoundTripsGlibEncodingOfRandomBytes) {
    // A fixed seed makes every run draw the same bytes, so a failing length reproduces.
    std::mt19937 random(20240611);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
    for (std::size_t n : {1000u, 4095u, 65536u, 1000001u}) lengths.push_back(n);
    for (std::size_t length : lengths) {
        // Lengths up to 64 get twenty random fills each, covering every remainder modulo three
        // many times; the large lengths get one fill.
        for (int round = 0; round < (length <= 64 ? 20 : 1); ++round) {
            std::vector<std::uint8_t> bytes(length);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            std::unique_ptr<gchar, decltype(&g_free)> encoded(
                g_base64_encode(bytes.data(), bytes.size()), &g_free);
            // GLib's output carries no white space, so it goes to base64_decode without trimming.
            auto decoded = base64_decode(encoded.get());
            ASSERT_TRUE(decoded.ok()) << "length " << length << ": " << decoded.error().text;
            ASSERT_EQ(*decoded, bytes) << "length " << length;
        }
    }
}

}  // namespace
}  // namespace pennon::text
