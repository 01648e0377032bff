#include <gtest/gtest.h>

#include <string>

#include "bridge/file_name.h"
#include "text/utf8_lossy.h"
#include "text/white_space.h"

namespace pennon {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\n\r\v\f", ""},
        {"a b", "a b"},
        {"  a b \n", "a b"},
        {"\xC2\xA0x\xC2\xA0", "x"},                      // U+00A0 no-break space
        {"\xC2\x85x\xE1\x9A\x80", "x"},                  // U+0085 next line, U+1680 ogham space
        {"\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xAF", "x"},  // U+2000, U+200A, U+202F
        {"\xE2\x80\xA8x\xE2\x80\xA9\xE3\x80\x80", "x"},  // U+2028, U+2029, U+3000
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},              // U+200B zero width space: not White_Space
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},              // U+FEFF byte order mark: not White_Space
        {"x\xC2", "x\xC2"},                              // a cut sequence is not white space
        {" \xA0x", "\xA0x"},                             // a lone continuation byte neither
    };
    for (const auto& [input, trimmed] : cases) {
        EXPECT_EQ(text::trim_white_space(input), trimmed) << "input: \"" << input << "\"";
    }
}

TEST(Utf8Lossy, ReplacesEachIllFormedSubsequence) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.pdf",
         "\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.pdf"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a\xE2\x82", "a\xEF\xBF\xBD"},                            // a cut three-byte sequence: one
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form: one per byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(text::utf8_lossy(input), output) << "input: \"" << input << "\"";
    }
}

TEST(CleanFileName, ReplacesTheNineReservedCharactersOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a/b:c?.txt", "a_b_c_.txt"},
        {"\\/:*?\"<>|", "_________"},
        {"  report .pdf ", "  report .pdf "},
        {"\xD9\x81\xD8\xA7\xD8\xAA\xD9\x88\xD8\xB1\xD8\xA9.pdf",
         "\xD9\x81\xD8\xA7\xD8\xAA\xD9\x88\xD8\xB1\xD8\xA9.pdf"},
        {"tab\there\x01", "tab\there\x01"},
        {"..", ".."},
        {std::string("nul\0x", 5), std::string("nul\0x", 5)},
    };
    for (const auto& [input, cleaned] : cases) {
        EXPECT_EQ(bridge::clean_file_name(input), cleaned) << "input: \"" << input << "\"";
    }
}

}  // namespace
}  // namespace pennon
