// A bare WebKitGTK window on one URL, the yardstick for the shell's start-up time and memory:
// prints "loaded <ms>" (from process start to the first finished load) and stays open.
// Usage: bare-webview URL
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static gint64 started_us;

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
    (void)view;
    (void)unused;
    if (event != WEBKIT_LOAD_FINISHED || started_us == 0) return;
    printf("loaded %.0f\n", (double)(g_get_monotonic_time() - started_us) / 1000.0);
    fflush(stdout);
    started_us = 0;
}

int main(int argc, char** argv) {
    started_us = g_get_monotonic_time();
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: bare-webview URL\n");
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
