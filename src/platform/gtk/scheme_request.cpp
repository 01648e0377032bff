/*
 * Turns an engine request on a private scheme into a SchemeRequest and keeps the engine request
 * alive until it is answered. read_scheme_request copies method, URL and headers, wraps the engine
 * request in a shared PendingSchemeRequest, and reads any body stream chunk by chunk through a
 * heap BodyReader that passes from each read to its callback. A zero-length read ends the body,
 * and `ready` then gets the request and its pending answer. finish builds the engine's response
 * from a SchemeResponse. The destructor ends an unanswered request with a network error.
 */
#include "platform/gtk/scheme_request.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/ui_thread.h"
#include "platform/gtk/ui_thread.h"

namespace pennon::platform::gtk {
namespace {

// The most one read asks for; a read may return less.
constexpr gsize read_chunk_size = 64 * 1024;

// Owned by the single read in flight: it is handed to each async read as raw user data and taken
// back in on_chunk_read.
struct BodyReader {
    SchemeRequest request;
    std::shared_ptr<PendingSchemeRequest> pending;
    GRef<GInputStream> stream;
    SchemeRequestReady ready;
};

void read_next_chunk(BodyReader* reader);

void on_chunk_read(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership. Only read_next_chunk hands it on again, so on failure or end of body
    // the reader is freed on leaving this function.
    std::unique_ptr<BodyReader> reader(static_cast<BodyReader*>(data));
    GError* raw_error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error);
    GErrorPtr error(raw_error);
    run_guarded("reading a scheme request body", [&] {
        // The request is answered with status 500 and `ready` never runs. `pending` is freed with
        // the reader, already answered, so no network error follows.
        if (bytes == nullptr) {
            SchemeResponse failure;
            failure.status = 500;
            failure.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
            failure.body = std::string("failed to read the request body: ") +
                           (error ? error->message : "unknown error");
            reader->pending->finish(std::move(failure));
            return;
        }
        gsize size = 0;
        const auto* data_bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
        if (size > 0)
            reader->request.body.insert(reader->request.body.end(), data_bytes, data_bytes + size);
        g_bytes_unref(bytes);
        // Zero bytes mark the end of the stream. A 150 KiB body takes reads of 64, 64 and 22 KiB
        // and then one of 0.
        if (size > 0) {
            // Released first, so that the next read owns the reader and this scope no longer
            // deletes it.
            read_next_chunk(reader.release());
            return;
        }
        reader->ready(std::move(reader->request), std::move(reader->pending));
    });
}

// The page sees a request that failed on the way, as when a connection drops.
void end_with_network_error(WebKitURISchemeRequest* request) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED,
                                        "the request was ended without an answer"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void read_next_chunk(BodyReader* reader) {
    g_input_stream_read_bytes_async(reader->stream.get(), read_chunk_size, G_PRIORITY_DEFAULT,
                                    nullptr, on_chunk_read, reader);
}

}  // namespace

PendingSchemeRequest::PendingSchemeRequest(GRef<WebKitURISchemeRequest> request)
    : request_(std::move(request)) {}

PendingSchemeRequest::~PendingSchemeRequest() {
    if (!request_) return;
    // The engine request moves into the task, so it is released wherever the task runs.
    // `answered_` is captured by value because this object is gone by then.
    auto release = [request = std::move(request_), unanswered = !answered_] {
        if (unanswered) end_with_network_error(request.get());
    };
    if (on_ui_thread()) {
        release();
    } else {
        post_task(std::move(release));
    }
}

void PendingSchemeRequest::finish(SchemeResponse response) {
    expect_ui_thread();
    if (answered_) return;
    answered_ = true;

    // The body moves to the heap and is freed by the bytes' free function once the last reference
    // to the bytes drops, so the body is never copied.
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
        body);
    GRef<GInputStream> stream =
        GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);

    auto answer =
        GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // Content-Type becomes the response's content type and also stays among the HTTP headers.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request_.get(), answer.get());
}

void read_scheme_request(WebKitURISchemeRequest* raw_request, std::string webview_label,
                         SchemeRequestReady ready) {
    // The engine's pointer is borrowed; the added reference lives on in the PendingSchemeRequest.
    auto request = GRef<WebKitURISchemeRequest>::retain(raw_request);
    SchemeRequest converted;
    const char* method = webkit_uri_scheme_request_get_http_method(raw_request);
    // A missing method counts as GET, and a missing URI as an empty URL.
    converted.method = method != nullptr ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(raw_request);
    converted.url = uri != nullptr ? uri : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(raw_request)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) {
            converted.headers.emplace_back(name, value);
        }
    }
    converted.webview_label = std::move(webview_label);

    auto pending = std::make_shared<PendingSchemeRequest>(std::move(request));
    auto body = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(raw_request));
    // With no body stream, `ready` runs at once, with an empty body.
    if (!body) {
        ready(std::move(converted), std::move(pending));
        return;
    }
    read_next_chunk(new BodyReader{std::move(converted), std::move(pending), std::move(body),
                                   std::move(ready)});
}

}  // namespace pennon::platform::gtk
