// Requests of the engine on the application's private schemes: read into a SchemeRequest (body
// included) and held until they are answered.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ref.h"
#include "platform/window_shell.h"

namespace pennon::platform::gtk {

// One engine request awaiting its answer. Used on the UI thread; may be released on any thread
// (the engine object is then released on the UI thread). Released unanswered, the request ends
// with a network error, so that no request of the engine waits for ever once nothing holds it.
class PendingSchemeRequest {
  public:
    explicit PendingSchemeRequest(GRef<WebKitURISchemeRequest> request);
    PendingSchemeRequest(const PendingSchemeRequest&) = delete;
    PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;
    ~PendingSchemeRequest();

    // Answers the request; later calls do nothing.
    void finish(SchemeResponse response);

  private:
    GRef<WebKitURISchemeRequest> request_;
    bool answered_ = false;
};

using SchemeRequestReady =
    std::function<void(SchemeRequest request, std::shared_ptr<PendingSchemeRequest> pending)>;

// Reads method, URL, headers and the whole body (asynchronously), then calls `ready` on the UI
// thread. A body that cannot be read is answered with status 500 and `ready` is not called.
void read_scheme_request(WebKitURISchemeRequest* request, std::string webview_label,
                         SchemeRequestReady ready);

}  // namespace pennon::platform::gtk
