// Glob matching of whole texts: "*" matches any run (empty, "/" and "\" included), "?" one
// character, "[...]" a class; letters compare case-sensitively; a leading "." in the text needs no
// literal "." in the pattern.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pennon::url {

class GlobPattern {
public:
    static Result<GlobPattern> compile(std::string_view pattern);
    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace pennon::url
