// Feeds arbitrary bytes to the second-launch decoder, both as a payload of each accepted kind and
// as a stream cut into reads of a size that the first byte chooses. Every decoded text must be
// valid UTF-8, and joining the fields again must give the payload with its invalid UTF-8
// replaced: nothing is lost, added or reordered.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/second_launch_message.h"
#include "text/utf8_lossy.h"

namespace {

using namespace pennon::platform::second_launch;

void check_utf8(const std::string& text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) std::abort();
}

std::string join(const SecondLaunch& launch, char separator) {
    std::string joined = launch.cwd;
    for (const std::string& arg : launch.args) {
        joined += separator;
        joined += arg;
    }
    return joined;
}

void check_payload(std::uint64_t dwData, std::string_view payload) {
    const auto launch = decode_payload(dwData, payload);
    if (dwData != nul_separated_form && dwData != bar_separated_form) {
        if (launch) std::abort();
        return;
    }
    if (!launch) std::abort();
    check_utf8(launch->cwd);
    for (const std::string& arg : launch->args) check_utf8(arg);
    if (dwData == nul_separated_form) {
        if (join(*launch, '\0') != pennon::text::utf8_lossy(payload)) std::abort();
        if (encode_payload(launch->cwd, launch->args) != pennon::text::utf8_lossy(payload)) {
            std::abort();
        }
    } else {
        const std::string_view cut = payload.substr(0, payload.find('\0'));
        if (join(*launch, '|') != pennon::text::utf8_lossy(cut)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_payload(nul_separated_form, input);
    check_payload(bar_separated_form, input);
    if (input.empty()) return 0;

    const std::size_t piece = static_cast<std::uint8_t>(input[0]) % 16 + 1;
    const std::string_view stream = input.substr(1);
    FrameReader reader;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        if (reader.feed(stream.substr(at, piece)) != FrameReader::State::Incomplete) break;
    }
    switch (reader.state()) {
        case FrameReader::State::Incomplete:
            if (reader.payload().size() > max_payload_size) std::abort();
            break;
        case FrameReader::State::Oversized:
            if (reader.payload().size() != 0) std::abort();
            break;
        case FrameReader::State::Complete:
            if (stream.substr(0, frame_header_size + reader.payload().size()) !=
                encode_frame(reader.dwData(), reader.payload())) {
                std::abort();
            }
            check_payload(reader.dwData(), reader.payload());
            break;
    }
    return 0;
}
