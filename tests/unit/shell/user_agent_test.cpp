#include "shell/user_agent.h"

#include <gtest/gtest.h>

#include "config/product_site.h"
#include "pennon_version.h"

namespace pennon::shell {
namespace {

TEST(UserAgent, IsTheEdgeUserAgentWithTheShellToken) {
    const std::string user_agent = make_user_agent();
    const std::string shell_token = " PennonDesk-windows/" + std::string(program_version);
    EXPECT_EQ(user_agent,
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0" +
                  shell_token);
    EXPECT_EQ(user_agent.size(), 125u + shell_token.size());
    EXPECT_TRUE(user_agent.ends_with(shell_token));
}

TEST(ProductSite, StartUrlAndHostsComeFromTheSiteDomain) {
    const std::string domain = PENNON_SITE_DOMAIN;
    EXPECT_EQ(config::DEFAULT_START_URL, "https://www." + domain + "/");
    EXPECT_EQ(config::PRODUCT_HOSTS[0], "www." + domain);
    EXPECT_EQ(config::PRODUCT_HOSTS[1], domain);
}

}  // namespace
}  // namespace pennon::shell
