// Ownership of a file descriptor: closed when the owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/result.h"
#include "platform/os_error.h"

namespace pennon::platform {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

    // Closes now, reporting what close() says; an interrupted close has still closed the file.
    Result<void> close() {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
        return {};
    }

  private:
    int fd_ = -1;
};

}  // namespace pennon::platform
