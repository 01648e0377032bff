#pragma once

namespace pennon {

// Assembles the application, builds its context and enters the event loop. Never returns.
[[noreturn]] void run();

}  // namespace pennon
