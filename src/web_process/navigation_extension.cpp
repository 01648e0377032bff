// The web process extension: the engine loads it into each of its web processes, where it sees
// every request before it is sent. It stops the top frame's navigations to URLs that belong
// outside the program (server redirects included) before anything leaves the machine; the window
// then hands the URL to the desktop (see platform/refused_navigation.h). A frame's own
// navigations and every subresource pass untouched. Pages have no way to reach this code: it
// defines nothing in any script world and takes no messages.
//
// Thread: the web process's main thread, where the engine emits its signals.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "platform/refused_navigation.h"
#include "shell/outside_url.h"
#include "url/url.h"

namespace {

// The engine sets the page's URI to the top frame's provisional URL when that frame starts a load
// and again after each of its server redirects, right before the request for that URL is sent.
// So the top frame's own document request is the request for the page's URI, and a redirect of it
// is the redirect of a response for the page's URI. A frame or a subresource that asks for the
// same URL is taken for the top frame too; its load then fails inside it, which the window never
// learns, since the engine reports failed loads of the top frame only.
bool is_top_frame_document(WebKitWebPage* page, WebKitURIRequest* request,
                           WebKitURIResponse* redirected_from) {
    const char* page_uri = webkit_web_page_get_uri(page);
    const char* requested = redirected_from != nullptr ? webkit_uri_response_get_uri(redirected_from)
                                                       : webkit_uri_request_get_uri(request);
    return page_uri != nullptr && requested != nullptr && std::string(page_uri) == requested;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_from, gpointer) {
    if (!is_top_frame_document(page, request, redirected_from)) return FALSE;
    const char* target = webkit_uri_request_get_uri(request);
    if (target == nullptr) return FALSE;
    try {
        // The engine only requests URLs it could parse; one ours cannot read is left to it, as
        // the window's navigation handler leaves it.
        const auto url = pennon::url::Url::parse(target);
        if (!url || !pennon::shell::is_external(*url)) return FALSE;
        const std::string stand_in = pennon::platform::refused_navigation_url(target);
        webkit_uri_request_set_uri(request, stand_in.c_str());
    } catch (...) {
        // Nothing may leave an engine callback; the request goes on as it was.
    }
    return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
