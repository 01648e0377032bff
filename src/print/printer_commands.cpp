/*
 * Answers the two spooler commands: printer names as a JSON array, and the drawer pulse sent to a
 * named printer as one raw document.
 */
#include "print/printer_commands.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "invoke/command_args.h"
#include "text/white_space.h"

namespace pennon::print {

void list_printers(platform::CommandRequest request, platform::Spooler& spooler) {
    auto names = nlohmann::json::array();
    // A failed query leaves the array empty, so the page sees [] just as it would with no
    // printers.
    if (auto printers = spooler.printer_names()) {
        for (auto& name : *printers) {
            names.push_back(std::move(name));
        }
    }
    request.reply.resolve(std::move(names));
}

void drawer(platform::CommandRequest request, platform::Spooler& spooler) {
    const auto name = invoke::read_string_arg(request, "drawer", "printer");
    if (!name) {
        return request.reply.reject(name.error().text);
    }
    // The check uses the trimmed name, but the printer is opened with the name untouched, spaces
    // included.
    if (text::trim_white_space(*name).empty()) {
        return request.reply.reject(std::string(choose_printer_text));
    }
    auto opened = spooler.open_printer(*name);
    if (!opened) {
        return request.reply.reject(opened.error().text);
    }
    std::unique_ptr<platform::SpoolerPrinter> printer = std::move(*opened);
    // The spooler's error text is dropped; the page gets the fixed send_failed_text instead.
    const bool sent = printer->send_raw_document(drawer_document_name, drawer_kick).ok();
    printer.reset();  // the printer is closed before the page hears of it
    if (!sent) {
        return request.reply.reject(std::string(send_failed_text));
    }
    request.reply.resolve(nullptr);
}

}  // namespace pennon::print
