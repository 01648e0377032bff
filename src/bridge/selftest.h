// The self-test mode: with PENNON_SELFTEST set, the main window reports each finished load on
// standard error and runs a test script (PENNON_EVAL, or the built-in one) in the page, which
// reports back through the `selftest` command.
#pragma once

#include <string>

#include "platform/invoke.h"
#include "platform/window_shell.h"

namespace pennon::bridge {

// The built-in test script, ready to evaluate.
const std::string& selftest_script();

// The main window's page-load hook while the mode is on.
void selftest_on_page_load(platform::AppHandle& app, const std::string& label,
                           platform::PageLoadStage stage, const std::string& url);

// The `selftest` command: writes "SELFTEST {msg}" to standard error while PENNON_SELFTEST is set.
void selftest(platform::CommandRequest request);

}  // namespace pennon::bridge
