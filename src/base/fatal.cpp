/*
 * Writes a fatal error report to standard error, naming the calling thread and the place in the
 * source, then aborts the process.
 */
#include "base/fatal.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

namespace pennon {

void fatal(std::string_view message, SourcePlace where) {
    char name[64] = "<unnamed>";
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "thread '%s' panicked at %s:%u:%u:\n%.*s\n", name, where.file_name(),
                 static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()),
                 static_cast<int>(message.size()), message.data());
    // Flushed before abort(), which ends the process without any clean-up.
    std::fflush(stderr);
    std::abort();
}

}  // namespace pennon
