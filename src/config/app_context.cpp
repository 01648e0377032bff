#include "config/app_context.h"

#include <utility>

#include "base/fatal.h"
#include "config/default_window_icon.h"
#include "text/semver.h"

namespace pennon::config {

namespace {

// The built-in version text always parses; a failure here is a fault of the program itself.
PackageMeta make_package_meta(const AppIdentity& identity) {
    auto version = text::parse_semver(identity.version);
    if (!version) {
        fatal("invalid package version \"" + identity.version + "\": " + version.error().text);
    }
    return PackageMeta{
        .name = identity.display_name,
        .version = std::move(version).value(),
        .authors = "",
        .description = identity.display_name,
        .package_name = "pennonry",
    };
}

}  // namespace

AppContext build_app_context(AssetTable assets) {
    AppContext context;

    // The identity texts, the front-end source and the bundle icon list.
    context.settings = make_app_settings();

    // The asset provider owns the embedded content from here on.
    context.assets = std::move(assets);

    context.default_window_icon = load_default_window_icon();

    context.package = make_package_meta(context.settings.identity);

    // The permission table: the catalogue (the application's own family first), the allowed
    // commands of the application's capability, nothing denied.
    context.access = build_access_table();

    return context;
}

}  // namespace pennon::config
