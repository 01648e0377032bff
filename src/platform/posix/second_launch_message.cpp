/*
 * Encodes and decodes what a second launch sends. The payload is the working folder and then each
 * argument, NUL-separated and made valid UTF-8. A frame wraps it in an 8-byte little-endian dwData
 * form tag, a 4-byte little-endian payload length, and the payload itself. FrameReader gathers
 * bytes across feed calls, first the header and then exactly the declared payload, and stops at
 * Complete or Oversized.
 */
#include "platform/posix/second_launch_message.h"

#include <algorithm>

#include "text/utf8_lossy.h"

namespace pennon::platform::second_launch {
namespace {

template <typename Unsigned>
void append_little_endian(std::string& out, Unsigned value) {
    // Byte i holds bits 8i to 8i+7, so the uint16 0x0102 becomes bytes 02 01.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        out += static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

template <typename Unsigned>
Unsigned read_little_endian(std::string_view bytes) {
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        // Exactly sizeof(Unsigned) bytes are read, so the caller must pass at least that many.
        value |= static_cast<Unsigned>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    }
    return value;
}

// Always yields at least one field: "" gives {""}, and "a|" gives {"a", ""}.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t at = text.find(separator);
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

std::string encode_payload(std::string_view cwd, std::span<const std::string> args) {
    std::string payload = text::utf8_lossy(cwd);
    for (const std::string& arg : args) {
        payload += '\0';
        payload += text::utf8_lossy(arg);
    }
    return payload;
}

std::optional<SecondLaunch> decode_payload(std::uint64_t dwData, std::string_view payload) {
    char separator = '\0';
    // The bar-separated form stops at the first NUL and splits on '|'; any tag other than the two
    // forms is rejected.
    if (dwData == bar_separated_form) {
        payload = payload.substr(0, payload.find('\0'));
        separator = '|';
    } else if (dwData != nul_separated_form) {
        return std::nullopt;
    }
    std::vector<std::string> fields = split(text::utf8_lossy(payload), separator);
    SecondLaunch launch;
    // Because split never returns an empty list, front() exists even for an empty payload, which
    // decodes to cwd "" and no arguments.
    launch.cwd = std::move(fields.front());
    launch.args.assign(std::make_move_iterator(fields.begin() + 1),
                       std::make_move_iterator(fields.end()));
    return launch;
}

std::string encode_frame(std::uint64_t dwData, std::string_view payload) {
    std::string frame;
    frame.reserve(frame_header_size + payload.size());
    append_little_endian(frame, dwData);
    append_little_endian(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

FrameReader::State FrameReader::feed(std::string_view bytes) {
    // Once the reader is Complete or Oversized, later bytes are ignored and the same state is
    // returned.
    if (state_ != State::Incomplete) return state_;
    if (header_.size() < frame_header_size) {
        const std::size_t taken = std::min(bytes.size(), frame_header_size - header_.size());
        header_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        // A header split over several reads waits here until all of it has arrived.
        if (header_.size() < frame_header_size) return state_;
        dwData_ = read_little_endian<std::uint64_t>(header_);
        length_ = read_little_endian<std::uint32_t>(std::string_view(header_).substr(8));
        // The length is checked before any payload is kept, so an oversized frame never buffers
        // its payload.
        if (length_ > max_payload_size) return state_ = State::Oversized;
    }
    // Only bytes up to the declared length are taken, and any after it in the same read are
    // dropped; a zero-length payload completes as soon as the header is in.
    payload_.append(bytes.substr(0, length_ - payload_.size()));
    if (payload_.size() == length_) state_ = State::Complete;
    return state_;
}

}  // namespace pennon::platform::second_launch
