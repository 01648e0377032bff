// The permission check over the table that start-up builds: every granted key from every kind of
// window and page, the exact refusal texts, the key test and the channel-data exemption.
#include "config/authorize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/access_table.h"
#include "config/command_key.h"
#include "config/product_site.h"

namespace pennon::config {
namespace {

// check always sends this as the expected key, and sends it as the received key too unless a test
// passes another.
constexpr std::string_view launch_key = "0123456789abcdefghij";

// Built on first use and shared by every test in the process, so build_access_table runs once.
const AccessTable& table() {
    static const AccessTable built = build_access_table();
    return built;
}

bool dprint_registered(const std::string& name) {
    return name == "dprint";
}

// A page that fails to parse records a failure but still reaches value(), so every page text given
// to check must be valid.
url::Url parse(const std::string& text) {
    auto parsed = url::Url::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return std::move(parsed).value();
}

// window fills two fields of CommandCall, so both always carry the same label in these tests.
Authorization check(std::string_view command, const std::string& page, std::string_view window,
                    std::string_view key = launch_key, const AccessTable& in = table()) {
    const url::Url page_url = parse(page);
    return authorize_command(in, launch_key, CommandCall{command, key, page_url, window, window},
                             dprint_registered);
}

// The exact refusal text. For example, refusal("drawer") gives "Command drawer not allowed by
// ACL".
std::string refusal(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

const std::string site = "https://" + std::string(config::PRODUCT_HOSTS[1]);
const std::string www_site = "https://" + std::string(config::PRODUCT_HOSTS[0]);

// Every allowed key in the built table, so the loops below cover each permitted command without
// naming it.
std::vector<std::string> all_keys() {
    std::vector<std::string> keys;
    for (const auto& entry : table().allowed_commands) keys.push_back(entry.first);
    return keys;
}

// Port 443 is the https default, and scheme and host compare without case, so all five pages count
// as the product site.
TEST(AuthorizeCommand, ProductSiteInApplicationWindowsPassesEveryKey) {
    // The HTTP path sees the origin alone; the message path sees the full page URL.
    const std::vector<std::string> pages = {
        site + "/", www_site + "/", www_site + "/shop/cart?id=4#total",
        "https://" + std::string(config::PRODUCT_HOSTS[0]) + ":443/",
        "HTTPS://WWW." PENNON_SITE_DOMAIN "/"};
    for (const std::string& key : all_keys()) {
        for (const std::string& page : pages) {
            // Both w- with nothing after it and w-7 pass. The next test refuses Main, W-1 and
            // main2, so labels compare with case and main must match exactly.
            for (const char* window : {"main", "w-", "w-7"}) {
                SCOPED_TRACE(key + " from " + page + " in " + window);
                const Authorization verdict = check(key, page, window);
                const auto* passed = std::get_if<CallPassed>(&verdict);
                ASSERT_NE(passed, nullptr);
                ASSERT_TRUE(passed->grants.has_value());
                ASSERT_EQ(passed->grants->size(), 1u);
                const auto& remote = std::get<RemoteOrigin>(passed->grants->front().origin);
                const bool www = page.find("://www.") != std::string::npos ||
                                 page.find("://WWW.") != std::string::npos;
                EXPECT_EQ(remote.pattern_text, (www ? www_site : site) + "/*");
            }
        }
    }
}

TEST(AuthorizeCommand, OtherWindowsAndOriginsAreRefusedEveryKey) {
    struct Case {
        std::string page;
        const char* window;
    };
    // Refused here, for every command, are: other window labels; plain http; a non-default port;
    // sub-domains and look-alike hosts; loopback addresses; and localhost names.
    const std::vector<Case> cases = {
        {www_site + "/", "print-3"},
        {www_site + "/", "sprint-3"},
        {www_site + "/", "Main"},
        {www_site + "/", "main2"},
        {www_site + "/", "W-1"},
        {www_site + "/", ""},
        {"http://" + std::string(config::PRODUCT_HOSTS[0]) + "/", "main"},
        {"http://" + std::string(config::PRODUCT_HOSTS[1]) + "/", "w-2"},
        {"https://" + std::string(config::PRODUCT_HOSTS[0]) + ":8443/", "main"},
        {"https://shop." + std::string(config::PRODUCT_HOSTS[1]) + "/", "main"},
        {"https://www.www." + std::string(config::PRODUCT_HOSTS[1]) + "/", "main"},
        {"https://" + std::string(config::PRODUCT_HOSTS[1]) + ".evil.example/", "main"},
        {"http://127.0.0.1:8000/", "main"},
        {"https://127.0.0.1/", "w-1"},
        {"https://outside.example/", "main"},
        {"http://localhost:8000/", "main"},
        {"http://other.localhost/", "main"},
        {"other://localhost/", "main"},
        // The engine resolves every "*.localhost" name to loopback: whatever web server answers
        // there is a remote page, on any port and under either scheme.
        {"http://pennon.localhost/", "main"},
        {"https://pennon.localhost/", "main"},
        {"http://pennon.localhost:8080/", "w-1"},
        {"http://dprint.localhost/", "main"},
        {"https://dprint.localhost:8443/", "main"},
        {"pennon://localhost/", "print-3"},
        {"http://dprint.localhost/", "print-3"},
        {"http://dprint.localhost/", "sprint-3"},
    };
    for (const std::string& key : all_keys()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(key + " from " + c.page + " in " + c.window);
            const Authorization verdict = check(key, c.page, c.window);
            const auto* refused = std::get_if<CallRefused>(&verdict);
            ASSERT_NE(refused, nullptr);
            // Every refusal names the command, even when the table allows that key.
            EXPECT_EQ(refused->text, refusal(key));
        }
    }
}

TEST(AuthorizeCommand, LocalPagesPassEveryKeyWithTheLocalGrant) {
    // Registered local schemes on the host localhost, with or without a path.
    const std::vector<std::string> pages = {
        "pennon://localhost",
        "pennon://localhost/index.html",
        "dprint://localhost/5",
    };
    for (const std::string& key : all_keys()) {
        for (const std::string& page : pages) {
            SCOPED_TRACE(key + " from " + page);
            const Authorization verdict = check(key, page, "main");
            const auto* passed = std::get_if<CallPassed>(&verdict);
            ASSERT_NE(passed, nullptr);
            ASSERT_TRUE(passed->grants && passed->grants->size() == 1u);
            // A local page gets exactly one grant, of LocalOrigin, rather than a remote pattern.
            EXPECT_TRUE(std::holds_alternative<LocalOrigin>(passed->grants->front().origin));
        }
    }
}

TEST(AuthorizeCommand, ClassifiesPages) {
    struct Case {
        const char* page;
        bool local;
    };
    // A page is local only with a registered scheme on the exact host localhost. Any http or https
    // page, even on a *.localhost name, is remote, as is a registered scheme on another host.
    const std::vector<Case> cases = {
        {"pennon://localhost/", true},
        {"pennon://localhost/index.html", true},
        {"dprint://localhost/", true},
        {"dprint://localhost/5", true},
        {"pennon://elsewhere/", false},
        {"dprint://127.0.0.1/5", false},
        {"other://localhost/", false},  // not a registered scheme
        {"http://localhost/", false},
        {"https://localhost/", false},
        {"http://pennon.localhost/", false},
        {"https://pennon.localhost/", false},
        {"http://pennon.localhost:8080/", false},
        {"http://dprint.localhost/", false},
        {"https://dprint.localhost/5", false},
        {"http://dprint.localhost:1234/", false},
        {"http://x.pennon.localhost/", false},
        {"http://.localhost/", false},
        {"ftp://dprint.localhost/", false},
        {"https://www.pennon.example/", false},
        {"http://127.0.0.1/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const url::Url page = parse(c.page);
        EXPECT_EQ(std::holds_alternative<LocalOrigin>(classify_page(page, dprint_registered)),
                  c.local);
    }
}

TEST(AuthorizeCommand, NamesOutsideTheTableAreRefused) {
    // Variants in case, separators, surrounding spaces or plugin segments, and a name with an
    // embedded NUL, are each refused from both a remote and a local page. Matching covers the
    // whole string exactly.
    const std::vector<std::string> names = {
        "Print_html",
        "PRINT_HTML",
        "print-html",
        "print_html ",
        " print_html",
        "list-printers",
        "plugin:app|Version",
        "plugin:window|set_title",
        "plugin:window|title|extra",
        "plugin:app",
        "plugin:app|",
        "plugin:dialog|message",
        "plugin:opener|open_url",
        "plugin:app|exit",
        "plugin:app|set_app_theme",
        "plugin:webview|create_webview_window",
        "plugin:core:window|title",
        "unknown_command",
        "",
        std::string("print_html\0", 11),
    };
    for (const std::string& name : names) {
        for (const std::string& page : {www_site + "/", std::string("pennon://localhost")}) {
            SCOPED_TRACE(name + " from " + page);
            const Authorization verdict = check(name, page, "main");
            const auto* refused = std::get_if<CallRefused>(&verdict);
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->text, refusal(name));
        }
    }
}

TEST(AuthorizeCommand, TrayCommandsPassTheCheck) {
    // Only the kind of verdict is checked here, not its grants.
    const Authorization verdict = check("plugin:tray|new", www_site + "/", "main");
    EXPECT_TRUE(std::holds_alternative<CallPassed>(verdict));
}

TEST(AuthorizeCommand, ChannelDataCommandPassesWithoutAGrant) {
    for (const std::string& page : {www_site + "/", std::string("https://outside.example/")}) {
        for (const char* window : {"main", "print-3"}) {
            SCOPED_TRACE(page + " in " + window);
            // channel_data_command passes from any origin and window, even outside.example in
            // print-3, and the verdict carries no grants at all.
            const Authorization verdict = check(channel_data_command, page, window);
            const auto* passed = std::get_if<CallPassed>(&verdict);
            ASSERT_NE(passed, nullptr);
            EXPECT_FALSE(passed->grants.has_value());
        }
    }
}

TEST(AuthorizeCommand, WrongKeyIsDroppedBeforeAnythingElse) {
    // The keys are empty, off by one letter's case, one character short, one character long, and
    // one with a trailing NUL. The key must match exactly in both length and content.
    const std::vector<std::string> keys = {
        "",
        "0123456789abcdefghiJ",
        "0123456789abcdefghi",
        "0123456789abcdefghijk",
        std::string(launch_key) + '\0',
    };
    for (const std::string& key : keys) {
        for (const char* command : {"plugin:app|version", "not_a_command"}) {
            SCOPED_TRACE(key + " " + command);
            const Authorization verdict = check(command, www_site + "/", "main", key);
            const auto* dropped = std::get_if<CallDropped>(&verdict);
            ASSERT_NE(dropped, nullptr);
            // The key is checked before the name, so not_a_command is dropped too rather than
            // refused. The verdict carries the key that was received.
            EXPECT_EQ(dropped->received_key, key);
        }
    }
}

// A command that a deny permission names is refused from pages its grants admit, whatever the
// window; a table without the application's family lets local pages call bare names freely.
TEST(AuthorizeCommand, DeniedCommandsAndTablesWithoutTheApplicationFamily) {
    // Adds the deny-drawer permission to the application capability and builds a table from the
    // resolved sets, so drawer lands among the denied commands.
    CapabilityGrant capability = application_capability();
    capability.permissions.push_back("deny-drawer");
    auto resolved = resolve_capability(build_permission_catalogue(), capability);
    ASSERT_TRUE(resolved.ok());
    AccessTable denying;
    denying.allowed_commands = resolved->allowed_commands;
    denying.denied_commands = resolved->denied_commands;
    denying.has_app_family = true;
    for (const std::string& page : {www_site + "/", std::string("pennon://localhost/")}) {
        SCOPED_TRACE(page);
        auto verdict = check("drawer", page, "main", launch_key, denying);
        // The deny holds for both the site and a local page, while list_printers from the same
        // table still passes.
        ASSERT_TRUE(std::holds_alternative<CallRefused>(verdict));
        EXPECT_TRUE(std::holds_alternative<CallPassed>(
            check("list_printers", page, "main", launch_key, denying)));
    }

    // No allowed entries and has_app_family false.
    AccessTable open;
    open.has_app_family = false;
    // A bare name from a local page passes in any window, here print-1, with no grants. A plugin:
    // name from the same page is still refused, and so is any call from the remote site.
    auto local = check("anything", "pennon://localhost/", "print-1", launch_key, open);
    ASSERT_TRUE(std::holds_alternative<CallPassed>(local));
    EXPECT_FALSE(std::get<CallPassed>(local).grants.has_value());
    EXPECT_TRUE(std::holds_alternative<CallRefused>(
        check("plugin:app|name", "pennon://localhost/", "main", launch_key, open)));
    EXPECT_TRUE(std::holds_alternative<CallRefused>(
        check("anything", www_site + "/", "main", launch_key, open)));
}

}  // namespace
}  // namespace pennon::config
