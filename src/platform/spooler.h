// The print spooler as the printer-list and cash-drawer commands and the silent print see it: the
// destinations it knows, its default one, and one raw document sent to one of them. The CUPS
// backend lives in platform/cups/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennon::platform {

// A printer opened for one raw document. Closing happens when the object is destroyed.
class SpoolerPrinter {
  public:
    virtual ~SpoolerPrinter() = default;

    // Starts a document of raw data under `document_name`, writes `data` and ends it. An error
    // means the spooler did not take the data; its text is the spooler's own.
    virtual Result<void> send_raw_document(std::string_view document_name,
                                           std::span<const std::uint8_t> data) = 0;
};

// Safe from any thread: each thread talks to the scheduler over a connection of its own. Calls
// block until the scheduler answers.
class Spooler {
  public:
    virtual ~Spooler() = default;

    // The names of the printers (local queues and shared ones) in the order the spooler lists them.
    virtual Result<std::vector<std::string>> printer_names() = 0;
    // Opens the printer named exactly `name`. A printer that does not exist is refused here, with
    // the text of `spooler_error_text`.
    virtual Result<std::unique_ptr<SpoolerPrinter>> open_printer(const std::string& name) = 0;
    // The name of the spooler's default printer (the server's default, or the user's own choice),
    // or nothing when there is none.
    virtual std::optional<std::string> default_printer_name() = 0;
};

// The system's spooler (CUPS), shared by the whole process.
Spooler& system_spooler();

// Words a spooler failure: "{message} (0x{code})" with the code as eight upper-case hexadecimal
// digits; the message alone when there is no code, the code alone when the message is empty.
std::string spooler_error_text(std::string_view message, std::optional<std::uint32_t> code);

}  // namespace pennon::platform
