/*
 * Checks the message a second launch sends to the first instance. encode_payload joins the working
 * directory and arguments with NUL bytes, and decode_payload reads that form or a bar-separated
 * one, chosen by the dwData kind. encode_frame and FrameReader wrap a payload in a 12-byte header,
 * an 8-byte kind then a 4-byte length, both little-endian. FrameReader takes bytes split in any
 * way and reports Incomplete, Complete or Oversized, after which more bytes change nothing.
 */
#include "platform/posix/second_launch_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennon::platform::second_launch {
namespace {

using namespace std::string_literals;

// Fields are joined, not terminated: there is no trailing NUL, no fields at all give an empty
// payload, and an empty argument shows only as two adjacent NULs.
TEST(SecondLaunchPayload, EncodesDirectoryThenEachArgumentAfterANul) {
    struct Case {
        const char* name;
        std::string cwd;
        std::vector<std::string> args;
        std::string payload;
    };
    const Case cases[] = {
        {"folder and two arguments", "C:\\x", {"pennonry", "a", "b"}, "C:\\x\0pennonry\0a\0b"s},
        {"the program alone", "/home/u", {"pennonry"}, "/home/u\0pennonry"s},
        {"no directory and no arguments", "", {}, ""},
        {"empty argument keeps its place", "/", {"p", "", "z"}, "/\0p\0\0z"s},
        {"UTF-8 kept as it is", "/t\xc3\xa9st", {"\xd8\xb7"}, "/t\xc3\xa9st\0\xd8\xb7"s},
        {"bytes that are not UTF-8 become U+FFFD",
         "/caf\xe9",
         {"a\x80"},
         "/caf\xef\xbf\xbd\0a\xef\xbf\xbd"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_payload(c.cwd, c.args), c.payload) << c.name;
    }
}

// Only the exact kinds nul_separated_form and bar_separated_form decode. Any other value,
// including zero or the NUL kind with a bit set above the low 32, gives nothing, so the full
// 64-bit kind is compared.
TEST(SecondLaunchPayload, DecodesBothFormsAndNoOther) {
    struct Case {
        const char* name;
        std::uint64_t dwData;
        std::string payload;
        std::optional<SecondLaunch> expected;
    };
    const Case cases[] = {
        {"NUL form", nul_separated_form, "C:\\x\0pennonry\0a\0b"s,
         SecondLaunch{"C:\\x", {"pennonry", "a", "b"}}},
        {"bar form ends at the first NUL", bar_separated_form, "C:\\x|a|b\0c|d\xff"s,
         SecondLaunch{"C:\\x", {"a", "b"}}},
        {"bar form keeps NUL form separators out", bar_separated_form, "d|a\0b"s,
         SecondLaunch{"d", {"a"}}},
        {"NUL form keeps bars", nul_separated_form, "d|a\0b|c"s, SecondLaunch{"d|a", {"b|c"}}},
        {"empty NUL form", nul_separated_form, "", SecondLaunch{"", {}}},
        {"empty bar form", bar_separated_form, "", SecondLaunch{"", {}}},
        {"bar form cut to nothing", bar_separated_form, "\0a|b"s, SecondLaunch{"", {}}},
        {"empty fields", nul_separated_form, "\0\0x\0"s, SecondLaunch{"", {"", "x", ""}}},
        {"empty bar fields", bar_separated_form, "||", SecondLaunch{"", {"", ""}}},
        {"invalid UTF-8 becomes U+FFFD", nul_separated_form, "/caf\xe9\0\xc0\xaf\0\xe2\x82"s,
         SecondLaunch{"/caf\xef\xbf\xbd", {"\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd"}}},
        {"another kind", 1544, "C:\\x\0a"s, std::nullopt},
        {"kind zero", 0, "", std::nullopt},
        {"1543 in the upper half", (std::uint64_t{1} << 32) | nul_separated_form, "x",
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_payload(c.dwData, c.payload), c.expected) << c.name;
    }
}

// The NUL form round-trips exactly for valid UTF-8, including an empty argument and one containing
// a space.
TEST(SecondLaunchPayload, DecodingGivesBackWhatWasEncoded) {
    const std::vector<std::string> args = {"/usr/bin/pennonry", "", "--x=\xd8\xb7", "a b"};
    const auto decoded = decode_payload(nul_separated_form, encode_payload("/srv/d", args));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cwd, "/srv/d");
    EXPECT_EQ(decoded->args, args);
}

TEST(SecondLaunchFrame, HeaderIsKindAndLengthLittleEndian) {
    // 1543 is 0x0607, so the kind's 8 bytes start 07 06, followed by the 4-byte length 2 and the
    // payload.
    EXPECT_EQ(encode_frame(1543, "ab"), "\x07\x06\0\0\0\0\0\0\x02\0\0\0ab"s);
    EXPECT_EQ(encode_frame(1542, ""), "\x06\x06\0\0\0\0\0\0\0\0\0\0"s);
}

// Every way of cutting a frame into reads gives the same message.
TEST(SecondLaunchFrame, ReassemblesAcrossShortReads) {
    const std::string payload = "C:\\x\0pennonry\0a\0b"s;
    const std::string frame = encode_frame(nul_separated_form, payload);
    // Tries every piece size, from 1 byte up to the whole frame at once; only the read that
    // delivers the last byte may report Complete.
    for (std::size_t piece = 1; piece <= frame.size(); ++piece) {
        FrameReader reader;
        std::size_t at = 0;
        for (; at < frame.size(); at += piece) {
            const auto state = reader.feed(std::string_view(frame).substr(at, piece));
            const bool last = at + piece >= frame.size();
            ASSERT_EQ(state, last ? FrameReader::State::Complete : FrameReader::State::Incomplete)
                << "pieces of " << piece << " at " << at;
        }
        EXPECT_EQ(reader.dwData(), nul_separated_form);
        EXPECT_EQ(reader.payload(), payload);
    }
}

TEST(SecondLaunchFrame, LimitsAndLeftovers) {
    struct Case {
        const char* name;
        std::string bytes;
        FrameReader::State state;
        std::string payload;
    };
    // The length bytes 00 00 80 00, read little-endian, are 0x800000: the largest accepted length,
    // one below the first Oversized case.
    const std::string at_limit_header = encode_frame(9, "").substr(0, 8) + "\0\0\x80\0"s;
    const Case cases[] = {
        {"nothing yet", "", FrameReader::State::Incomplete, ""},
        {"header cut short", "\x07\x06\0\0"s, FrameReader::State::Incomplete, ""},
        {"payload cut short", encode_frame(1543, "abc").substr(0, 13),
         FrameReader::State::Incomplete, "a"},
        {"length just over the limit", encode_frame(9, "").substr(0, 8) + "\x01\0\x80\0"s,
         FrameReader::State::Oversized, ""},
        {"largest length", encode_frame(9, "").substr(0, 8) + "\xff\xff\xff\xff"s,
         FrameReader::State::Oversized, ""},
        {"length at the limit waits for its bytes", at_limit_header, FrameReader::State::Incomplete,
         ""},
        {"bytes after the frame are ignored", encode_frame(1543, "ab") + "garbage",
         FrameReader::State::Complete, "ab"},
        {"empty payload completes with the header", encode_frame(7, ""),
         FrameReader::State::Complete, ""},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        EXPECT_EQ(reader.feed(c.bytes), c.state) << c.name;
        EXPECT_EQ(reader.payload(), c.payload) << c.name;
        // Once a reader is Complete or Oversized its state is final: more bytes return the same
        // state and leave the payload untouched.
        if (c.state != FrameReader::State::Incomplete) {
            EXPECT_EQ(reader.feed("more"), c.state) << c.name << ": later bytes change nothing";
            EXPECT_EQ(reader.payload(), c.payload) << c.name;
        }
    }
}

}  // namespace
}  // namespace pennon::platform::second_launch
