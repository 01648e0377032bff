/*
 * Answers asset-scheme requests by parsing the request URL, looking its path up in the context's
 * asset table, and returning the asset's bytes. Failures are answered as plain UTF-8 text: 400 for
 * a URL that does not parse, 404 for a path with no asset.
 */
#include "shell/asset_scheme.h"

#include <string>
#include <utility>

#include "config/app_context.h"
#include "config/asset_path.h"
#include "url/url.h"

namespace pennon::shell {

namespace {

// The type comes from the key's ending alone: "index.html" gives text/html, while "app.js" gives
// application/octet-stream.
std::string content_type_for(const std::string& key) {
    return key.ends_with(".html") ? "text/html" : "application/octet-stream";
}

platform::SchemeResponse text_response(int status, std::string text) {
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)};
}

}  // namespace

void serve_asset(platform::AppHandle& app, platform::SchemeRequest request,
                 platform::SchemeResponder responder) {
    auto url = url::Url::parse(request.url);
    if (!url) {
        // The parser's error text becomes the body, so the page sees why its URL was refused.
        responder.respond(text_response(400, url.error().text));
        return;
    }
    auto asset = config::find_asset_for_path(app.context().assets, url->path());
    if (!asset) {
        responder.respond(text_response(404, asset.error().text));
        return;
    }
    // No content-security policy is configured, so the answer carries no CSP header.
    responder.respond({200,
                       {{"Content-Type", content_type_for(asset->key)}},
                       std::string(asset->bytes.begin(), asset->bytes.end())});
}

}  // namespace pennon::shell
