/*
 * Fills the buffer from the kernel's random source with getrandom. It loops because a call may
 * return fewer bytes than asked for, or be interrupted, and any other failure ends the program
 * through fatal.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/fatal.h"

namespace pennon::platform {

void fill_random(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            fatal(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace pennon::platform
