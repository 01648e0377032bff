// One compiled URL Pattern component: its normalised pattern string and a matcher for whole
// component values. The matcher is a small automaton simulated state set by state set, so its
// work is bounded by the value's length times the pattern's size whatever the input.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/pattern_parser.h"

namespace pennon::url {

class PatternComponent {
  public:
    // "Compile a component". Parts that hold a regular expression other than the two wildcards
    // are refused: they would need a backtracking regular-expression engine.
    static Result<PatternComponent> compile(std::string_view input, EncodingCallback encode,
                                            PatternOptions options);

    const std::string& pattern_string() const { return pattern_string_; }
    bool matches(std::string_view value) const;

  private:
    struct State {
        enum class Kind { Bytes, Split, Match } kind;
        std::bitset<256> bytes;  // Bytes: the bytes that lead to `out`
        int out = -1;
        int out1 = -1;  // Split: the second way on
    };
    class Builder;

    std::string pattern_string_;
    std::vector<State> states_;
    int start_ = -1;
};

}  // namespace pennon::url
