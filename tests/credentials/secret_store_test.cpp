// save_account_secret, has_account_secrets and the two lookups against a real
// gnome-keyring reached through secret-tool, with the secrets file beside it.
#include "credentials/secret_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/data_dir.hpp"
#include "bridge/dispatcher.hpp"
#include "credentials/secret_tool.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "support/keyring_session.hpp"
#include "support/path_stand_in.hpp"
#include "support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pendrel;
using credentials::OAuthToken;
using credentials::SecretKind;
namespace support = pendrel::testing;
using support::read_file;
using support::ScopedEnv;
using support::TempDir;
using support::write_file;

std::string real_secret_tool() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    fs::path p = fs::path(dir) / "secret-tool";
    if (fs::exists(p)) return p.string();
  }
  return "secret-tool";
}

// The answer as text, so a failure shows its error: the JSON value, or
// "error: " and the error text.
std::string answer(const CommandResult& r) { return r ? r->dump() : "error: " + r.error(); }

std::optional<std::string> get_account_secret(const std::string& id) {
  return runtime::block_on(credentials::get_account_secret(id));
}
std::optional<std::string> get_account_token(const std::string& id) {
  return runtime::block_on(credentials::get_account_token(id));
}

CommandResult save(const std::string& id, const std::string& secret,
                   std::optional<OAuthToken> token = std::nullopt) {
  return runtime::block_on(credentials::save_account_secret({id, secret, std::move(token)}));
}

Json presence(std::vector<std::string> ids) {
  auto r = runtime::block_on(credentials::has_account_secrets(std::move(ids)));
  EXPECT_TRUE(r.has_value());
  return r.value_or(Json());
}

// What the secret service holds, read with secret-tool directly.
std::optional<std::string> raw(SecretKind kind, const std::string& id) {
  auto args = credentials::lookup_arguments(kind, id);
  args.insert(args.begin(), real_secret_tool());
  auto r = process::run_process(args);
  if (!r || !r->success()) return std::nullopt;
  return r->stdout_bytes;
}

void put_raw(SecretKind kind, const std::string& id, const std::string& secret) {
  auto args = credentials::store_arguments(kind, id);
  args.insert(args.begin(), real_secret_tool());
  auto r = process::run_process(args, {.stdin_data = secret, .timeout = std::nullopt});
  ASSERT_TRUE(r && r->success());
}

class SecretStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto s = support::KeyringSession::start();
    ASSERT_TRUE(s.has_value()) << s.error();
    keyring_ = std::move(*s);
  }
  static void TearDownTestSuite() { keyring_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(keyring_);
    // Records every secret-tool command line, then hands over to the real program.
    secret_tool_.emplace("secret-tool", real_secret_tool());
  }

  fs::path secrets_file() const { return bridge::data_dir() / ".secrets.json"; }
  // Ids differ per test so the suite's shared keyring never carries over.
  std::string id(const std::string& suffix = "") const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
  }
  std::vector<std::vector<std::string>> recorded() const { return secret_tool_->calls(); }

  static inline std::unique_ptr<support::KeyringSession> keyring_;
  support::TempHome home_;
  std::optional<support::ArgvRecorder> secret_tool_;
};

TEST_F(SecretStore, StoresReplacesAndClearsAPassword) {
  const auto a = id();
  ASSERT_EQ(answer(save(a, "first")), "true");
  EXPECT_EQ(get_account_secret(a), "first");
  EXPECT_EQ(presence({a}), Json::parse(R"({")" + a + R"(":true})"));

  ASSERT_EQ(answer(save(a, "second")), "true");
  EXPECT_EQ(raw(SecretKind::password, a), "second");
  EXPECT_EQ(get_account_secret(a), "second");

  ASSERT_EQ(answer(save(a, " \t\n")), "true");
  EXPECT_EQ(raw(SecretKind::password, a), std::nullopt);
  EXPECT_EQ(get_account_secret(a), std::nullopt);
  EXPECT_EQ(presence({a})[a], false);
  EXPECT_FALSE(fs::exists(secrets_file()));
}

TEST_F(SecretStore, ClearingWhatIsNotStoredSucceeds) {
  EXPECT_EQ(answer(save(id(), "")), "true");
  EXPECT_EQ(answer(save(id(), "   ")), "true");
  EXPECT_EQ(raw(SecretKind::password, id()), std::nullopt);
}

// A password with blanks at either end is used exactly as it was stored;
// only the one line end secret-tool may add after it is not part of it.
TEST_F(SecretStore, KeepsThePasswordVerbatimAndAnswersItAsStored) {
  const auto a = id();
  ASSERT_EQ(answer(save(a, "  pass word \t")), "true");
  EXPECT_EQ(raw(SecretKind::password, a), "  pass word \t");
  EXPECT_EQ(get_account_secret(a), "  pass word \t");
  EXPECT_EQ(presence({a})[a], true);
  put_raw(SecretKind::password, a, " pass word \n");
  EXPECT_EQ(get_account_secret(a), " pass word ");
}

TEST_F(SecretStore, KeepsTheTokenSetApartFromThePassword) {
  const auto a = id();
  ASSERT_EQ(answer(save(a, "pw")), "true");
  // The sign-in hand-over: an empty secret with a token set.
  ASSERT_EQ(answer(save(a, "", OAuthToken{"access-1", "refresh-1", std::nullopt, "client-secret"})),
            "true");
  EXPECT_EQ(
      raw(SecretKind::token_set, a),
      R"({"accessToken":"access-1","refreshToken":"refresh-1","clientSecret":"client-secret"})");
  EXPECT_EQ(raw(SecretKind::password, a), "pw");
  EXPECT_EQ(get_account_token(a), "access-1");
  EXPECT_EQ(get_account_secret(a), "pw");

  // A save without a token set leaves the stored one alone, also when it clears.
  ASSERT_EQ(answer(save(a, "pw2")), "true");
  ASSERT_EQ(answer(save(a, " ")), "true");
  EXPECT_EQ(get_account_secret(a), std::nullopt);
  EXPECT_EQ(get_account_token(a), "access-1");
  EXPECT_EQ(presence({a})[a], true);

  // A new token set replaces the old one.
  ASSERT_EQ(answer(save(a, "", OAuthToken{"access-2", std::nullopt, std::nullopt, std::nullopt})),
            "true");
  EXPECT_EQ(raw(SecretKind::token_set, a), R"({"accessToken":"access-2"})");
  EXPECT_EQ(get_account_secret(a), std::nullopt);
}

// Forgetting a removed account: an empty save clears its password and file
// entry, a token set that holds nothing removes its sign-in entry, each
// leaving the other kind alone; nothing is left to find.
TEST_F(SecretStore, AnEmptyTokenSetRemovesTheStoredOneAndLeavesThePassword) {
  const auto a = id();
  const OAuthToken nothing{"", std::nullopt, std::nullopt, std::nullopt};
  ASSERT_EQ(answer(save(a, "pw")), "true");
  ASSERT_EQ(answer(save(a, "", OAuthToken{"access-1", "refresh-1", "cid", "client-secret"})),
            "true");
  write_file(secrets_file(), R"({")" + a + R"(":"file-pw","other":"kept"})");

  ASSERT_EQ(answer(save(a, "", nothing)), "true");
  EXPECT_EQ(raw(SecretKind::token_set, a), std::nullopt);
  EXPECT_EQ(get_account_token(a), std::nullopt);
  EXPECT_EQ(raw(SecretKind::password, a), "pw");
  EXPECT_EQ(get_account_secret(a), "file-pw");

  ASSERT_EQ(answer(save(a, "")), "true");
  EXPECT_EQ(raw(SecretKind::password, a), std::nullopt);
  EXPECT_EQ(read_file(secrets_file()), "{\n  \"other\": \"kept\"\n}");
  EXPECT_EQ(get_account_secret(a), std::nullopt);
  EXPECT_EQ(presence({a})[a], false);
  // Forgetting what is not there is no failure.
  EXPECT_EQ(answer(save(a, "", nothing)), "true");

  const std::string svc = "com.kestlesoft.pendrel";
  auto lines = recorded();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::vector<std::string>{"clear", "service", svc, "oauth-account", a}),
            lines.end());
  // A set with anything in it is still stored, however little.
  ASSERT_EQ(answer(save(a, "", OAuthToken{"", "refresh-2", std::nullopt, std::nullopt})), "true");
  EXPECT_EQ(raw(SecretKind::token_set, a), R"({"accessToken":"","refreshToken":"refresh-2"})");
}

TEST_F(SecretStore, UnusableTokenEntriesCountAsHeldButYieldNoToken) {
  for (const std::string& text : {std::string("not json"), std::string(R"({"accessToken":""})"),
                                  std::string(R"({"accessToken":7})"), std::string(R"(["x"])"),
                                  std::string(R"({"refreshToken":"r"})")}) {
    SCOPED_TRACE(text);
    put_raw(SecretKind::token_set, id(), text);
    EXPECT_EQ(get_account_token(id()), std::nullopt);
    EXPECT_EQ(get_account_secret(id()), std::nullopt);
    EXPECT_EQ(presence({id()})[id()], true);
  }
  put_raw(SecretKind::token_set, id(), R"( {"accessToken":" spaced "} )");
  EXPECT_EQ(get_account_token(id()), " spaced ");
}

TEST_F(SecretStore, PresenceCoversFileServiceAndTokenWithOneMemberPerId) {
  write_file(secrets_file(), R"({")" + id("file") + R"(":"s","spaces":"  ","empty":""})");
  ASSERT_EQ(answer(save(id("pw"), "p")), "true");
  ASSERT_EQ(answer(save(id("tok"), "", OAuthToken{"t", {}, {}, {}})), "true");
  put_raw(SecretKind::password, id("blank"), " \n");

  Json p = presence({id("file"), id("pw"), id("tok"), id("none"), id("pw"), "spaces", "empty",
                     id("blank"), id("file")});
  EXPECT_EQ(p.size(), 7u);
  EXPECT_EQ(p[id("file")], true);
  EXPECT_EQ(p[id("pw")], true);
  EXPECT_EQ(p[id("tok")], true);
  EXPECT_EQ(p[id("none")], false);
  EXPECT_EQ(p["spaces"], true);
  EXPECT_EQ(p["empty"], false);
  EXPECT_EQ(p[id("blank")], false);
  EXPECT_EQ(presence({}), Json::object());
}

TEST_F(SecretStore, FileEntriesAreReadFirstAndAsStored) {
  put_raw(SecretKind::password, id("x"), "from-service");
  put_raw(SecretKind::password, id("e"), "service-e");
  write_file(secrets_file(), R"({")" + id("x") + R"(":" from file ",")" + id("e") + R"(":""})");
  EXPECT_EQ(get_account_secret(id("x")), " from file ");
  // An empty file value counts as absent: the service answers.
  EXPECT_EQ(get_account_secret(id("e")), "service-e");
}

TEST_F(SecretStore, SavingRemovesOnlyThatFileEntry) {
  const auto a = id("a");
  write_file(secrets_file(), R"({")" + a + R"(":"old","keep":"k\u00e9","other":"o"})", 0644);
  ASSERT_EQ(answer(save(a, "new")), "true");
  EXPECT_EQ(read_file(secrets_file()), "{\n  \"keep\": \"k\xC3\xA9\",\n  \"other\": \"o\"\n}");
  EXPECT_EQ(fs::status(secrets_file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(get_account_secret(a), "new");
  EXPECT_EQ(get_account_secret("keep"), "k\xC3\xA9");

  // An id without a file entry leaves the file as it is.
  const std::string before = read_file(secrets_file());
  ASSERT_EQ(answer(save(id("b"), "b")), "true");
  EXPECT_EQ(read_file(secrets_file()), before);
}

TEST_F(SecretStore, MalformedFilesAreIgnoredAndNeverRewritten) {
  for (std::string text : {R"({"ID":"file"} trailing)", R"({"ID":"file")"}) {
    std::string content = text;
    content.replace(content.find("ID"), 2, id());
    SCOPED_TRACE(content);
    write_file(secrets_file(), content, 0644);
    ASSERT_EQ(answer(save(id(), "service")), "true");
    EXPECT_EQ(get_account_secret(id()), "service");
    ASSERT_EQ(answer(save(id(), "")), "true");
    EXPECT_EQ(get_account_secret(id()), std::nullopt);
    EXPECT_EQ(presence({id()})[id()], false);
    EXPECT_EQ(read_file(secrets_file()), content);
  }
}

// An entry that is not a string holds no secret, and hides no other one: the
// file's passwords still answer, and a rewrite keeps the odd entry as it was.
TEST_F(SecretStore, AnEntryThatIsNoStringHidesNoOther) {
  write_file(secrets_file(), R"({")" + id() + R"(":" file pw ","n":1,"o":{"p":null}})");
  EXPECT_EQ(get_account_secret(id()), " file pw ");
  EXPECT_EQ(presence({id(), "n"}), Json::parse(R"({")" + id() + R"(":true,"n":false})"));
  ASSERT_EQ(answer(save(id(), "service")), "true");
  EXPECT_EQ(read_file(secrets_file()), "{\n  \"n\": 1,\n  \"o\": {\"p\":null}\n}");
  EXPECT_EQ(get_account_secret(id()), "service");
}

TEST_F(SecretStore, WithoutSecretToolSavesFailAndLookupsAnswerFromTheFile) {
  write_file(secrets_file(), R"({")" + id() + R"(":"file-pw"})");
  TempDir empty("pendrel-nopath");
  ScopedEnv path("PATH", empty.path().string());
  auto r = save(id(), "new");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  // The failed store left the file entry in place.
  EXPECT_EQ(get_account_secret(id()), "file-pw");
  EXPECT_EQ(get_account_secret(id("other")), std::nullopt);
  EXPECT_EQ(get_account_token(id()), std::nullopt);
  Json p = presence({id(), id("other")});
  EXPECT_EQ(p[id()], true);
  EXPECT_EQ(p[id("other")], false);

  // A clear the secret service never took leaves the file entry, the only
  // stored copy of the password, as it was.
  const std::string before = read_file(secrets_file());
  r = save(id(), "");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(secrets_file()), before);
  EXPECT_EQ(get_account_secret(id()), "file-pw");
  r = save(id(), "", OAuthToken{"t", {}, {}, {}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST_F(SecretStore, AnUnreachableServiceAnswersSecretToolsOwnError) {
  // With the service missing, the file's password must survive every save.
  const std::string content = R"({")" + id() + R"(":"file-pw"})";
  write_file(secrets_file(), content);
  support::NoSessionBus no_bus;
  for (const auto& [secret, token] :
       {std::pair<std::string, std::optional<OAuthToken>>{"pw", std::nullopt},
        {"", std::nullopt},
        {"", OAuthToken{"t", {}, {}, {}}}}) {
    auto r = save(id(), secret, token);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("secret-tool: ")) << r.error();
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
    EXPECT_EQ(read_file(secrets_file()), content);
  }
  EXPECT_EQ(get_account_secret(id()), "file-pw");
  EXPECT_EQ(get_account_secret(id("other")), std::nullopt);
  EXPECT_EQ(presence({id(), id("other")}), Json({{id(), true}, {id("other"), false}}));
}

TEST_F(SecretStore, RunsExactlyTheFiveCommandLinesWithNoSecretInThem) {
  const auto a = id("a");
  ASSERT_EQ(answer(save(a, "hunter2-password")), "true");
  ASSERT_EQ(
      answer(save(a, "", OAuthToken{"hunter2-access", "hunter2-refresh", "cid", "hunter2-cs"})),
      "true");
  ASSERT_TRUE(get_account_secret(a).has_value());
  ASSERT_TRUE(get_account_token(a).has_value());
  ASSERT_EQ(answer(save(a, " ")), "true");
  presence({a});

  const std::string label = "--label=Kestle Pendrel Account Credential";
  const std::string svc = "com.kestlesoft.pendrel";
  using Line = std::vector<std::string>;
  std::vector<Line> expected = {
      {"store", label, "service", svc, "account", a},
      {"store", label, "service", svc, "oauth-account", a},
      {"lookup", "service", svc, "account", a},
      {"lookup", "service", svc, "oauth-account", a},
      {"clear", "service", svc, "account", a},
  };
  auto lines = recorded();
  // The clear of a password leaves nothing to look up afterwards, so the
  // presence check runs both lookups; the clear itself may verify with one.
  for (const auto& e : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e[0] << " " << e[4];
  for (const auto& line : lines) {
    EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end());
    for (const auto& arg : line) EXPECT_EQ(arg.find("hunter2"), std::string::npos) << arg;
  }
}

TEST_F(SecretStore, AccountIdsTravelAsOneArgumentUnchanged) {
  const std::string odd = id(" id; $(touch x) \"q\" --label=x");
  ASSERT_EQ(answer(save(odd, "pw")), "true");
  EXPECT_EQ(get_account_secret(odd), "pw");
  EXPECT_EQ(get_account_secret(id()), std::nullopt);
  auto lines = recorded();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().back(), odd);
}

TEST_F(SecretStore, IdsThatLookLikeOptionsAreStillIds) {
  for (const std::string a : {"-h", "--help", "--label=x", "--", "-"}) {
    SCOPED_TRACE(a);
    // secret-tool would print its usage for "-h" and exit 0: a held entry.
    EXPECT_EQ(presence({a})[a], false);
    ASSERT_EQ(answer(save(a, "pw" + a)), "true");
    EXPECT_EQ(get_account_secret(a), "pw" + a);
    ASSERT_EQ(answer(save(a, "", OAuthToken{"tok" + a, {}, {}, {}})), "true");
    EXPECT_EQ(get_account_token(a), "tok" + a);
    ASSERT_EQ(answer(save(a, " ")), "true");
    EXPECT_EQ(get_account_secret(a), std::nullopt);
    EXPECT_EQ(get_account_token(a), "tok" + a);
  }
  for (const auto& line : recorded()) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line[line.size() - 2], "--");
  }
}

// Starts a command through the dispatcher, as the page does; the future
// settles with its answer.
std::future<CommandResult> dispatch(const std::string& name, const std::string& args) {
  auto answered = std::make_shared<std::promise<CommandResult>>();
  auto fut = answered->get_future();
  bridge::BridgeCall c{name,
                       args,
                       std::nullopt,
                       [answered](CommandResult r) { answered->set_value(std::move(r)); },
                       {}};
  EXPECT_TRUE(bridge::dispatch_command(c));
  return fut;
}

// The page reaches both commands through the dispatcher.
TEST_F(SecretStore, AnswersThroughTheBridge) {
  auto call = [](const std::string& name, const std::string& args) {
    return dispatch(name, args).get();
  };
  const auto a = id();
  EXPECT_EQ(
      answer(
          call("save_account_secret",
               R"({"accountId":")" + a +
                   R"(","secret":"","oauthToken":{"accessToken":"at","clientId":"c","extra":1}})")),
      "true");
  EXPECT_EQ(raw(SecretKind::token_set, a), R"({"accessToken":"at","clientId":"c"})");
  EXPECT_EQ(answer(call("save_account_secret",
                        R"({"accountId":")" + a + R"(","secret":"pw","oauthToken":null})")),
            "true");
  auto p = call("has_account_secrets", R"({"accountIds":[")" + a + R"(","nobody-)" + a + R"("]})");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(to_compact_json(*p), R"({")" + a + R"(":true,"nobody-)" + a + R"(":false})");
}

// A secret-tool that waits (a locked keyring's prompt) holds no thread of the
// runtime: with many more such saves waiting than there are workers, a
// workspace save and a lookup still answer while they wait.
TEST(SlowSecretTool, OtherCommandsGoOnWhileItWaits) {
  support::TempHome home;
  TempDir gate("pendrel-gate");
  const auto release = gate.path() / "release";
  support::PathStandIn slow("secret-tool",
                            "cat >/dev/null\n"
                            "while [ ! -e '" +
                                release.string() +
                                "' ]; do sleep 0.05; done\n"
                                "exit 0\n");
  const unsigned waiting = 4 * std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::future<CommandResult>> secrets;
  for (unsigned i = 0; i < waiting; ++i)
    secrets.push_back(dispatch("save_account_secret",
                               R"({"accountId":"a)" + std::to_string(i) + R"(","secret":"pw"})"));
  auto saved = dispatch("save_workspace_state", R"({"stateJson":"{\"n\":1}"})");
  auto loaded_json = dispatch("load_workspace_state", "{}");
  // Generous for a loaded machine; stalled behind the secret saves they would
  // never answer while the gate is shut.
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the workspace save waited behind the secret-tool runs";
  EXPECT_EQ(answer(saved.get()), "true");
  ASSERT_EQ(loaded_json.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  loaded_json.get();
  for (auto& f : secrets)
    EXPECT_EQ(f.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a secret save answered before its secret-tool ended";
  support::write_file(release, "");
  for (auto& f : secrets) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(answer(f.get()), "true");
  }
}

}  // namespace
