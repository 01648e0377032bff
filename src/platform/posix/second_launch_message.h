// SecondLaunchMessage: what a second launch hands to the first instance, and its framing on the
// instances' stream socket.
//
// A message has a kind, `dwData`, and a payload. The program sends kind 1543, whose payload is the
// working directory as UTF-8 followed, for every argument from argv[0] on, by a NUL byte and the
// argument as UTF-8 (no terminating NUL). The receiver also accepts kind 1542, whose payload holds
// "|"-separated fields and ends at its first NUL byte. In both, the first field is the working
// directory and the others are the arguments; any other kind is answered and ignored.
//
// On the socket a message is framed as `dwData` (8 bytes, little-endian), the payload's length
// (4 bytes, little-endian) and the payload. The receiver answers one byte, 1 (TRUE), once it has
// handled the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pennon::platform::second_launch {

inline constexpr std::uint64_t nul_separated_form = 1543;
inline constexpr std::uint64_t bar_separated_form = 1542;

inline constexpr std::size_t frame_header_size = 12;
// Larger than any command line the system lets a program start with (its argument space is
// capped at 6 MiB), so a length above it can only be garbage.
inline constexpr std::uint32_t max_payload_size = 8 * 1024 * 1024;
inline constexpr std::uint8_t answer_true = 1;

struct SecondLaunch {
    std::string cwd;
    std::vector<std::string> args;

    friend bool operator==(const SecondLaunch&, const SecondLaunch&) = default;
};

// The payload of kind 1543. Bytes that are not UTF-8 become U+FFFD.
std::string encode_payload(std::string_view cwd, std::span<const std::string> args);

// The working directory and arguments of a payload of kind 1542 or 1543, with invalid UTF-8
// replaced by U+FFFD; nothing for any other kind.
std::optional<SecondLaunch> decode_payload(std::uint64_t dwData, std::string_view payload);

// One framed message, ready to be written to the socket.
std::string encode_frame(std::uint64_t dwData, std::string_view payload);

// Reassembles one framed message from the pieces that reads deliver.
class FrameReader {
  public:
    enum class State {
        Incomplete,  // more bytes are needed
        Complete,    // dwData() and payload() hold the message; later bytes are ignored
        Oversized,   // the length exceeds max_payload_size: the connection is garbage
    };

    State feed(std::string_view bytes);
    State state() const { return state_; }

    std::uint64_t dwData() const { return dwData_; }
    const std::string& payload() const { return payload_; }

  private:
    State state_ = State::Incomplete;
    std::string header_;
    std::uint64_t dwData_ = 0;
    std::uint32_t length_ = 0;
    std::string payload_;
};

}  // namespace pennon::platform::second_launch
