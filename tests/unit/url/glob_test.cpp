#include "url/glob.h"

#include <gtest/gtest.h>

namespace pennon::url {
namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(Glob, WindowLabels) {
    for (const GlobCase& c : std::vector<GlobCase>{
             {"main", "main", true},
             {"main", "Main", false},
             {"main", "main2", false},
             {"main", "mai", false},
             {"main", "", false},
             {"w-*", "w-", true},
             {"w-*", "w-12", true},
             {"w-*", "w-1/2\\3", true},
             {"w-*", "W-1", false},
             {"w-*", "w", false},
             {"w-*", "print-3", false},
             {"w-*", "sprint-3", false},
             {"main", "print-3", false},
         }) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        Result<GlobPattern> glob = GlobPattern::compile(c.pattern);
        ASSERT_TRUE(glob.ok());
        EXPECT_EQ(glob->text(), c.pattern);
        EXPECT_EQ(glob->matches(c.text), c.matches);
    }
}

TEST(Glob, WildcardsAndClasses) {
    for (const GlobCase& c : std::vector<GlobCase>{
             {"*", "", true},
             {"*", ".hidden", true},
             {"?main", ".main", true},
             {"a*b*c", "abc", true},
             {"a*b*c", "aXbYbZc", true},
             {"a*b*c", "aXbYc/", false},
             {"a**b", "ab", true},
             {"*a", "aaab", false},
             {"a?c", "abc", true},
             {"a?c", "ac", false},
             {"a?c",
              "a\xC3\xA4"
              "c",
              true},
             {"[abc]", "b", true},
             {"[abc]", "d", false},
             {"[!abc]", "d", true},
             {"[!abc]", "a", false},
             {"[a-c]x", "bx", true},
             {"[a-c]x", "Bx", false},
             {"[]]", "]", true},
             {"[-a]", "-", true},
             {"[a-]", "-", true},
             {"w-[0-9]*", "w-7", true},
             {"w-[0-9]*", "w-x", false},
             {"*-*-*-*-*-*-*-*-*-*b", "a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a-a", false},
         }) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        Result<GlobPattern> glob = GlobPattern::compile(c.pattern);
        ASSERT_TRUE(glob.ok()) << glob.error().text;
        EXPECT_EQ(glob->matches(c.text), c.matches);
    }
}

TEST(Glob, MalformedClassesAreRefused) {
    for (const char* pattern : {"[abc", "w-[", "[!", "[z-a]"}) {
        SCOPED_TRACE(pattern);
        EXPECT_FALSE(GlobPattern::compile(pattern).ok());
    }
}

}  // namespace
}  // namespace pennon::url
