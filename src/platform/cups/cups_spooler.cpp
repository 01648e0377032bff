// The print spooler on CUPS: destinations from cupsGetDests2, raw documents through the job API
// (cupsCreateJob, cupsStartDocument, cupsWriteRequestData, cupsFinishDocument). Every call goes
// through the scheduler connection (CUPS_HTTP_DEFAULT, that is cupsServer()), the one that
// printing uses: a queue's own URI may name a TCP port on which the scheduler does not listen.
// That connection belongs to the calling thread, so calls may come from any thread.
#include <cups/cups.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "text/utf8_lossy.h"

namespace pennon::platform {
namespace {

struct DestsDeleter {
    int count = 0;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
using OwnedDests = std::unique_ptr<cups_dest_t, DestsDeleter>;

bool succeeded(ipp_status_t status) {
    return status >= IPP_STATUS_OK && status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The failure CUPS recorded for this thread's last call, in the spooler's wording.
Error last_cups_error() {
    const char* message = cupsLastErrorString();
    return Error{
        spooler_error_text(message ? message : "", static_cast<std::uint32_t>(cupsLastError()))};
}

class CupsPrinter final : public SpoolerPrinter {
  public:
    explicit CupsPrinter(std::string name) : name_(std::move(name)) {}

    Result<void> send_raw_document(std::string_view document_name,
                                   std::span<const std::uint8_t> data) override {
        const std::string title(document_name);
        const int job_id =
            cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), title.c_str(), 0, nullptr);
        if (job_id == 0) {
            return last_cups_error();
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), job_id, title.c_str(),
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            return cancel_after_failure(job_id);
        }
        const http_status_t written = cupsWriteRequestData(
            CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data.data()), data.size());
        // The document is ended in every case; the server's verdict on it comes with the end.
        const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str());
        if (written != HTTP_STATUS_CONTINUE || !succeeded(finished)) {
            return cancel_after_failure(job_id);
        }
        return {};
    }

  private:
    // A job that got no document is cancelled rather than left waiting in the queue.
    Error cancel_after_failure(int job_id) {
        Error error = last_cups_error();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), job_id, 0);
        return error;
    }

    std::string name_;
};

class CupsSpooler final : public Spooler {
  public:
    Result<std::vector<std::string>> printer_names() override {
        cups_dest_t* found = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &found);
        const OwnedDests dests(found, DestsDeleter{count});
        if (count <= 0 && !succeeded(cupsLastError())) {
            return last_cups_error();
        }
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            const cups_dest_t& dest = found[i];
            // A name that is not UTF-8 cannot reach a page, and is left out.
            // Instances (lpoptions "printer/instance") are option sets of a printer, not printers.
            if (dest.instance || !dest.name || text::utf8_lossy(dest.name) != dest.name) {
                continue;
            }
            names.emplace_back(dest.name);
        }
        return names;
    }

    Result<std::unique_ptr<SpoolerPrinter>> open_printer(const std::string& name) override {
        // CUPS takes C strings: a name with a NUL inside would open the printer named by its
        // first part. No printer has such a name.
        if (name.find('\0') != std::string::npos) {
            return Error{spooler_error_text(ippErrorString(IPP_STATUS_ERROR_NOT_FOUND),
                                            IPP_STATUS_ERROR_NOT_FOUND)};
        }
        // Asking the scheduler for the destination refuses a printer that does not exist.
        const OwnedDests dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr),
                              DestsDeleter{1});
        if (!dest) {
            return last_cups_error();
        }
        return std::unique_ptr<SpoolerPrinter>(std::make_unique<CupsPrinter>(name));
    }

    // CUPS's default destination: the server's default, or the user's lpoptions/LPDEST choice.
    std::optional<std::string> default_printer_name() override {
        const OwnedDests dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr),
                              DestsDeleter{1});
        if (!dest || dest->name == nullptr || *dest->name == '\0') return std::nullopt;
        return std::string(dest->name);
    }
};

}  // namespace

Spooler& system_spooler() {
    static CupsSpooler spooler;
    return spooler;
}

}  // namespace pennon::platform
