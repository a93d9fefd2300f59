#include <gtest/gtest.h>

#include "bridge/args.hpp"

using pendrel::bridge::Args;

TEST(ArgsSmoke, MissingKey) {
  nlohmann::json v = nlohmann::json::object();
  Args a("save_account_secret", &v, false);
  auto r = a.required_string("accountId");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid args `accountId` for command `save_account_secret`: command save_account_secret missing required key accountId");
}
