#include "text/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pennon::text {
namespace {

struct Z85Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
};

TEST(Z85Encode, EncodesGroupsOfFourBytes) {
    const Z85Case cases[] = {
        // The test vector of ZeroMQ RFC 32.
        {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
        {{}, ""},
        {{0x00, 0x00, 0x00, 0x00}, "00000"},
        {{0x00, 0x00, 0x00, 0x54}, "0000#"},  // 84: the last digit of the alphabet
        {{0x00, 0x00, 0x00, 0x55}, "00010"},  // 85 carries into the next digit
        {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},  // the largest group
    };
    for (const Z85Case& c : cases) {
        auto text = z85_encode(c.bytes);
        ASSERT_TRUE(text.ok()) << c.text;
        EXPECT_EQ(*text, c.text);
    }
}

TEST(Z85Encode, SixteenBytesGiveTwentyCharacters) {
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
    auto text = z85_encode(bytes);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->size(), 20u);
}

TEST(Z85Encode, RefusesLengthsThatAreNotMultiplesOfFour) {
    for (std::size_t length : {1u, 3u, 5u, 17u}) {
        std::vector<std::uint8_t> bytes(length);
        auto text = z85_encode(bytes);
        ASSERT_FALSE(text.ok()) << length;
        EXPECT_EQ(text.error().text, "z85: input length must be a multiple of 4");
    }
}

}  // namespace
}  // namespace pennon::text
