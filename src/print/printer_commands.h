// The printer list and the cash drawer: page commands that talk to the print spooler directly.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/invoke.h"
#include "platform/spooler.h"

namespace pennon::print {

// ESC p 0 25 250: pulse the drawer-kick connector (pin 2) on for 50 ms, off for 500 ms.
inline constexpr std::array<std::uint8_t, 5> drawer_kick = {0x1B, 0x70, 0x00, 0x19, 0xFA};
// The spooler document that carries the pulse.
inline constexpr std::string_view drawer_document_name = "Pennonry";
// "Choose the printer"
inline constexpr std::string_view choose_printer_text = "اختار الطابعة";
// "We were not able to send to the printer"
inline constexpr std::string_view send_failed_text = "ما قدرنا نبعت للطابعة";

// Both commands wait for the print scheduler, so the dispatcher runs them on a worker thread; they
// may run on any thread.

// Page command "list_printers": the printer names in the spooler's order; [] when there are none
// or the spooler cannot be asked. Never rejects.
void list_printers(platform::CommandRequest request,
                   platform::Spooler& spooler = platform::system_spooler());

// Page command "drawer" (argument "printer"): sends the drawer pulse to the printer named exactly
// as given, as one raw document; answers null once the spooler took it.
void drawer(platform::CommandRequest request,
            platform::Spooler& spooler = platform::system_spooler());

}  // namespace pennon::print
