/*
 * Each queued task is moved into a heap-held std::function owned by a one-shot GLib source on the
 * default context; GLib calls run_task once and free_task deletes the function when the source
 * goes away.
 */
#include "platform/gtk/ui_thread.h"

#include <glib.h>

#include <algorithm>

#include "base/fatal.h"

namespace pennon::platform::gtk {
namespace {

gboolean run_task(gpointer data) {
    // run_guarded keeps an exception from leaving the GLib callback, and G_SOURCE_REMOVE makes
    // every task run at most once.
    run_guarded("a task on the UI thread", [&] { (*static_cast<std::function<void()>*>(data))(); });
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void attach(GSource* source, std::function<void()> task, gint priority = G_PRIORITY_DEFAULT) {
    g_source_set_priority(source, priority);
    g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), free_task);
    g_source_attach(source, g_main_context_default());
    // The context holds its own reference once attached, so dropping ours keeps the source alive
    // until it has run.
    g_source_unref(source);
}

}  // namespace

void post_task(std::function<void()> task) {
    attach(g_idle_source_new(), std::move(task));
}

guint glib_interval(std::chrono::milliseconds delay) {
    // A negative delay becomes 0 and anything above G_MAXUINT milliseconds is capped; for example,
    // -5 ms gives 0.
    return static_cast<guint>(
        std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT));
}

void post_task_after(std::chrono::milliseconds delay, std::function<void()> task) {
    attach(g_timeout_source_new(glib_interval(delay)), std::move(task));
}

void post_task_after_pending_work(std::function<void()> task) {
    attach(g_idle_source_new(), std::move(task), after_pending_work_priority);
}

}  // namespace pennon::platform::gtk
