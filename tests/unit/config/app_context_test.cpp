/*
 * Checks what build_app_context puts into an AppContext: the fixed identity, frontend path and
 * bundle icon list in its settings, the package metadata derived from the program version, and the
 * assets and window icon it holds. An empty AssetTable is enough for the identity and package
 * checks. The embedded table is used where the assets themselves matter.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_settings.h"
#include "pennon_version.h"

namespace pennon::config {
namespace {

TEST(BuildAppContext, HoldsTheApplicationsIdentity) {
    AppContext context = build_app_context(AssetTable{});
    const AppIdentity& identity = context.settings.identity;
    EXPECT_EQ(identity.display_name, "Quillary");
    EXPECT_EQ(identity.executable_name, "Pennonry");
    EXPECT_EQ(identity.version, program_version);
    EXPECT_EQ(identity.identifier, PENNON_APP_IDENTIFIER);
    EXPECT_EQ(context.settings.frontend_dist, "../dist");
    EXPECT_EQ(
        context.settings.bundle_icons,
        (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_FALSE(context.app_icon.has_value());
    EXPECT_FALSE(context.page_api_scripts.has_value());
}

TEST(BuildAppContext, OwnsTheAssetsAndTheDefaultWindowIcon) {
    AppContext context = build_app_context(embedded_asset_table());
    EXPECT_TRUE(context.assets.asset_lookup("/index.html").has_value());
    ASSERT_TRUE(context.default_window_icon.has_value());
    // Decoded icon pixels take four RGBA bytes each, so a 32x32 icon holds 32 * 32 * 4 = 4096
    // bytes.
    EXPECT_EQ(
        context.default_window_icon->rgba.size(),
        std::size_t{context.default_window_icon->width} * context.default_window_icon->height * 4);
}

TEST(BuildAppContext, PackageMetaCarriesTheParsedVersion) {
    AppContext context = build_app_context(AssetTable{});
    const PackageMeta& package = context.package;
    EXPECT_EQ(package.name, "Quillary");
    // The version splits into major, minor and patch, with both remaining text fields empty.
    EXPECT_EQ(package.version, (text::SemVer{program_version_major, program_version_minor,
                                             program_version_patch, "", ""}));
    EXPECT_EQ(package.authors, "");
    EXPECT_EQ(package.description, "Quillary");
    EXPECT_EQ(package.package_name, "pennonry");
}

}  // namespace
}  // namespace pennon::config
