// The UI thread: the one thread that builds the application and runs its event loop. Code whose
// header says it runs on the UI thread only checks that with `expect_ui_thread`; code that waits
// for the UI thread checks with `expect_off_ui_thread` that it runs elsewhere.
#pragma once

#include "base/fatal.h"

namespace pennon {

// Marks the calling thread as the UI thread.
void claim_ui_thread();
bool on_ui_thread();

// A call off the UI thread (or before any thread claimed it) is a fault of the program: it ends
// the process as a fatal error that names the caller's place in the source.
void expect_ui_thread(SourcePlace where = SourcePlace::current());

// The same for code that blocks until the UI thread has done something: on the UI thread it would
// wait for itself for ever.
void expect_off_ui_thread(SourcePlace where = SourcePlace::current());

}  // namespace pennon
