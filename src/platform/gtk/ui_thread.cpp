#include "platform/gtk/ui_thread.h"

#include <glib.h>

#include "base/fatal.h"

namespace pennon::platform::gtk {
namespace {

gboolean run_task(gpointer data) {
    run_guarded("a task on the UI thread", [&] { (*static_cast<std::function<void()>*>(data))(); });
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void post_task(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), free_task);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace pennon::platform::gtk
