#include "base/diagnostic.h"

#include <cstdio>
#include <string>

namespace pennon {

void write_stderr_line(std::string_view text) {
    // One write per line, so that lines of different threads do not interleave.
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace pennon
