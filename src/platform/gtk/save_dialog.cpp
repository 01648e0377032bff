#include "platform/save_dialog.h"

#include <gtk/gtk.h>

#include <cstring>
#include <future>
#include <memory>
#include <utility>

#include "base/ui_thread.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/window_shell.h"

namespace pennon::platform {

namespace {

using gtk::GCharPtr;
using Answer = std::optional<std::string>;

// Lives as long as the dialog's response handler: freed with the dialog, so a dialog that goes
// away without answering breaks the promise, which the waiting thread takes as a cancel.
struct PendingDialog {
    std::promise<Answer> answer;
    bool answered = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    if (!pending->answered) {
        pending->answered = true;
        try {
            Answer chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                GCharPtr uri(gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)));
                if (uri) chosen = uri.get();
            }
            pending->answer.set_value(std::move(chosen));
        } catch (...) {
            // Nothing may leave a GTK callback; the waiting thread then sees a broken promise.
        }
    }
    // The dialog held only this reference; the handler's data goes with it.
    g_object_unref(dialog);
}

void free_pending(gpointer data, GClosure*) {
    delete static_cast<PendingDialog*>(data);
}

// On the UI thread: starts the dialog and returns at once; the response handler answers later.
void start_dialog(std::promise<Answer> answer, const std::string& suggested_name,
                  const std::optional<std::string>& start_folder) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK replaces an existing file without a word unless asked to confirm; declining in the
    // confirmation leaves the dialog open for another choice.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (start_folder) gtk_file_chooser_set_current_folder(chooser, start_folder->c_str());
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new PendingDialog{std::move(answer)}, free_pending, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

std::optional<std::string> ask_save_path(AppHandle& app, const std::string& suggested_name,
                                         const std::optional<std::string>& start_folder) {
    expect_off_ui_thread();
    // A one-shot rendezvous: this thread blocks until the UI thread's dialog answers.
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> chosen = answer->get_future();
    app.post_to_ui_thread([answer, suggested_name, start_folder] {
        try {
            start_dialog(std::move(*answer), suggested_name, start_folder);
        } catch (...) {
            // A dialog that cannot be started counts as cancelled (the promise breaks).
        }
    });
    try {
        return chosen.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

Result<std::string> local_path_of(const std::string& uri) {
    char* host = nullptr;
    GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    GCharPtr owned_host(host);
    if (!path || (host && std::strcmp(host, "localhost") != 0)) {
        return fail("URL is not a valid path");
    }
    return std::string(path.get());
}

std::optional<std::string> downloads_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!folder || !g_file_test(folder, G_FILE_TEST_IS_DIR)) return std::nullopt;
    return std::string(folder);
}

}  // namespace pennon::platform
