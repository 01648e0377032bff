// The print spooler on CUPS: destinations from cupsGetDests2, raw documents through the
// destination API (cupsCreateDestJob, cupsStartDestDocument, cupsWriteRequestData,
// cupsFinishDestDocument).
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

// How long opening a printer may wait for its server or device.
constexpr int connect_timeout_ms = 30000;

struct DestsDeleter {
    int count = 0;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
using OwnedDests = std::unique_ptr<cups_dest_t, DestsDeleter>;

struct HttpDeleter {
    void operator()(http_t* http) const { httpClose(http); }
};
using OwnedHttp = std::unique_ptr<http_t, HttpDeleter>;

struct DestInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using OwnedDestInfo = std::unique_ptr<cups_dinfo_t, DestInfoDeleter>;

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
    CupsPrinter(OwnedDests dest, OwnedHttp http, OwnedDestInfo info)
        : dest_(std::move(dest)), http_(std::move(http)), info_(std::move(info)) {}

    Result<void> send_raw_document(std::string_view document_name,
                                   std::span<const std::uint8_t> data) override {
        const std::string title(document_name);
        int job_id = 0;
        if (!succeeded(cupsCreateDestJob(http_.get(), dest_.get(), info_.get(), &job_id,
                                         title.c_str(), 0, nullptr))) {
            return last_cups_error();
        }
        if (cupsStartDestDocument(http_.get(), dest_.get(), info_.get(), job_id, title.c_str(),
                                  CUPS_FORMAT_RAW, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
            return cancel_after_failure(job_id);
        }
        const http_status_t written = cupsWriteRequestData(
            http_.get(), reinterpret_cast<const char*>(data.data()), data.size());
        // The document is ended in every case; the server's verdict on it comes with the end.
        const ipp_status_t finished = cupsFinishDestDocument(http_.get(), dest_.get(), info_.get());
        if (written != HTTP_STATUS_CONTINUE || !succeeded(finished)) {
            return cancel_after_failure(job_id);
        }
        return {};
    }

  private:
    // A job that got no document is cancelled rather than left waiting in the queue.
    Error cancel_after_failure(int job_id) {
        Error error = last_cups_error();
        cupsCancelDestJob(http_.get(), dest_.get(), job_id);
        return error;
    }

    OwnedDests dest_;
    OwnedHttp http_;
    OwnedDestInfo info_;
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
        OwnedDests dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr),
                        DestsDeleter{1});
        if (!dest) {
            return last_cups_error();
        }
        OwnedHttp http(cupsConnectDest(dest.get(), CUPS_DEST_FLAGS_NONE, connect_timeout_ms,
                                       nullptr, nullptr, 0, nullptr, nullptr));
        if (!http) {
            return last_cups_error();
        }
        OwnedDestInfo info(cupsCopyDestInfo(http.get(), dest.get()));
        if (!info) {
            return last_cups_error();
        }
        return std::unique_ptr<SpoolerPrinter>(
            std::make_unique<CupsPrinter>(std::move(dest), std::move(http), std::move(info)));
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
