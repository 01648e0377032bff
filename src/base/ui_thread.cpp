/*
 * Stores the UI thread's id in an atomic; each check compares the caller's id with it and calls
 * fatal on a mismatch.
 */
#include "base/ui_thread.h"

#include <atomic>
#include <thread>

namespace pennon {
namespace {

// A default id equals no thread's id, so no thread counts as the UI thread before the claim.
std::atomic<std::thread::id> ui_thread_id;

}  // namespace

void claim_ui_thread() {
    ui_thread_id.store(std::this_thread::get_id());
}

bool on_ui_thread() {
    return ui_thread_id.load() == std::this_thread::get_id();
}

void expect_ui_thread(SourcePlace where) {
    if (!on_ui_thread()) fatal("called off the UI thread", where);
}

void expect_off_ui_thread(SourcePlace where) {
    if (on_ui_thread()) fatal("called on the UI thread, which it waits for", where);
}

}  // namespace pennon
