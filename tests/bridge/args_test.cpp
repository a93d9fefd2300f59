// Argument decoding of the command table: key order, types, ranges, null,
// byte payloads, extra keys and commands without arguments.
#include "bridge/args.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "bridge/dispatcher.hpp"
#include "support/path_stand_in.hpp"
#include "support/temp_home.hpp"

namespace {

using pendrel::CommandResult;
using pendrel::bridge::BridgeCall;
using pendrel::bridge::dispatch_command;

// Dispatches a call and waits for its answer.
CommandResult call(const std::string& name, const std::string& args_json,
                   std::optional<std::string> bytes = std::nullopt) {
  std::promise<CommandResult> answered;
  auto fut = answered.get_future();
  BridgeCall c{name,
               args_json,
               std::move(bytes),
               [&answered](CommandResult r) { answered.set_value(std::move(r)); },
               {}};
  if (!dispatch_command(c)) return std::unexpected("not dispatched");
  return fut.get();
}

// As call(), with some keys carried as text arguments beside the JSON.
CommandResult call_with_texts(const std::string& name, const std::string& args_json,
                              const std::vector<std::pair<std::string, std::string>>& texts) {
  std::promise<CommandResult> answered;
  auto fut = answered.get_future();
  BridgeCall c{name,
               args_json,
               std::nullopt,
               [&answered](CommandResult r) { answered.set_value(std::move(r)); },
               {}};
  for (const auto& [key, text] : texts) {
    auto* copy = new std::string(text);
    c.texts.push_back(
        {key, std::shared_ptr<const char>(copy->data(), [copy](const char*) { delete copy; }),
         copy->size()});
  }
  if (!dispatch_command(c)) return std::unexpected("not dispatched");
  return fut.get();
}

std::string frame(const std::string& key, const std::string& cmd, const std::string& detail) {
  return "invalid args `" + key + "` for command `" + cmd + "`: " + detail;
}

struct DecodeCase {
  const char* name;
  const char* command;
  const char* args;
  // Empty: the call must decode (any answer but an argument error).
  std::string expected_error;
};

const std::string kConn = R"("accountId":"a","host":"h","security":"None","username":"u")";

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, AnswersTheFirstFailingKeyOrRuns) {
  pendrel::testing::TempHome home;  // commands that do run must not touch the real HOME
  const auto& c = GetParam();
  auto r = call(c.command, c.args);
  if (c.expected_error.empty()) {
    if (!r) {
      EXPECT_EQ(r.error().find("invalid args"), std::string::npos) << r.error();
    }
  } else {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.expected_error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DecodeTable,
    ::testing::Values(
        DecodeCase{"MissingBothNamesFirstKey", "save_account_secret", "{}",
                   frame("accountId", "save_account_secret",
                         "command save_account_secret missing required key accountId")},
        DecodeCase{
            "NullRequiredIsWrongType", "save_workspace_state", R"({"stateJson":null})",
            frame("stateJson", "save_workspace_state", "invalid type: null, expected a string")},
        DecodeCase{"NumberForString", "save_workspace_state", R"({"stateJson":5})",
                   frame("stateJson", "save_workspace_state",
                         "invalid type: integer `5`, expected a string")},
        DecodeCase{"KeptRunsNotASequence", "save_workspace_state",
                   R"({"stateJson":"x","keptFrom":"a","kept":"0,1"})",
                   frame("kept", "save_workspace_state",
                         "invalid type: string \"0,1\", expected a sequence")},
        DecodeCase{
            "KeptRunNegative", "save_workspace_state",
            R"({"stateJson":"x","keptFrom":"a","kept":[0,-1]})",
            frame("kept", "save_workspace_state", "invalid value: integer `-1`, expected u64")},
        DecodeCase{"KeptFromNotAString", "save_workspace_state",
                   R"({"stateJson":"x","keptFrom":7,"kept":[]})",
                   frame("keptFrom", "save_workspace_state",
                         "invalid type: integer `7`, expected a string")},
        DecodeCase{"NotAnObjectCountsAsNoKeys", "save_workspace_state", R"([1,2])",
                   frame("stateJson", "save_workspace_state",
                         "command save_workspace_state missing required key stateJson")},
        DecodeCase{"UnparsableCountsAsNoKeys", "open_external_url", "{not json",
                   frame("url", "open_external_url",
                         "command open_external_url missing required key url")},
        DecodeCase{
            "PortMaxDecodes", "imap_test_connection",
            R"({"accountId":"a","host":"h","port":65535,"security":"None","username":"u","allowInsecureSsl":null})",
            ""},
        DecodeCase{
            "PortOutOfRange", "imap_test_connection",
            R"({"accountId":"a","host":"h","port":65536,"security":"None","username":"u"})",
            frame("port", "imap_test_connection", "invalid value: integer `65536`, expected u16")},
        DecodeCase{
            "PortNegative", "smtp_test_connection",
            R"({"accountId":"a","host":"h","port":-1,"security":"None","username":"u"})",
            frame("port", "smtp_test_connection", "invalid value: integer `-1`, expected u16")},
        DecodeCase{"PortFraction", "imap_test_connection",
                   R"({"accountId":"a","host":"h","port":993.5,"security":"None","username":"u"})",
                   frame("port", "imap_test_connection",
                         "invalid type: floating point `993.5`, expected u16")},
        DecodeCase{
            "PortString", "imap_test_connection",
            R"({"accountId":"a","host":"h","port":"993","security":"None","username":"u"})",
            frame("port", "imap_test_connection", "invalid type: string \"993\", expected u16")},
        DecodeCase{"EarlierKeyFailsFirst", "imap_test_connection",
                   R"({"accountId":"a","host":null,"port":993})",
                   frame("host", "imap_test_connection", "invalid type: null, expected a string")},
        DecodeCase{
            "OptionalWrongType", "imap_test_connection",
            R"({"accountId":"a","host":"h","port":1,"security":"None","username":"u","allowInsecureSsl":"yes"})",
            frame("allowInsecureSsl", "imap_test_connection",
                  "invalid type: string \"yes\", expected a boolean")},
        DecodeCase{
            "MaxMessagesNegative", "imap_sync_account",
            R"({"accountId":"a","email":"e","host":"h","port":1,"security":"None","username":"u","maxMessages":-1})",
            frame("maxMessages", "imap_sync_account", "invalid value: integer `-1`, expected u64")},
        DecodeCase{
            "MaxMessagesAtMaximum", "imap_sync_account",
            R"({"accountId":"a","email":"e","host":"","port":1,"security":"None","username":"u","maxMessages":18446744073709551615})",
            ""},
        DecodeCase{
            "MaxMessagesNullDecodes", "imap_sync_account",
            R"({"accountId":"a","email":"e","host":"","port":1,"security":"None","username":"u","maxMessages":null})",
            ""},
        DecodeCase{
            "ReadReceiptIsRequired", "smtp_send_email",
            R"({"accountId":"a","fromName":"n","fromEmail":"f","to":[],"cc":[],"subject":"s","bodyHtml":"b","smtpHost":"h","smtpPort":25,"smtpSecurity":"None","smtpUsername":"u","password":"extra keys are ignored"})",
            frame("requestReadReceipt", "smtp_send_email",
                  "command smtp_send_email missing required key requestReadReceipt")},
        DecodeCase{"NumberInsideStringArray", "has_account_secrets", R"({"accountIds":["a",5]})",
                   frame("accountIds", "has_account_secrets",
                         "invalid type: integer `5`, expected a string")},
        DecodeCase{
            "StringArrayWrongType", "smtp_send_email",
            R"({"accountId":"a","fromName":"n","fromEmail":"f","to":"x@y"})",
            frame("to", "smtp_send_email", "invalid type: string \"x@y\", expected a sequence")},
        DecodeCase{"EmptyIdListDecodes", "has_account_secrets", R"({"accountIds":[]})", ""},
        DecodeCase{"TokenWithoutAccessToken", "save_account_secret",
                   R"({"accountId":"a","secret":"","oauthToken":{"refreshToken":"r"}})",
                   frame("oauthToken", "save_account_secret", "missing field `accessToken`")},
        DecodeCase{"TokenMemberWrongType", "save_account_secret",
                   R"({"accountId":"a","secret":"","oauthToken":{"accessToken":"t","clientId":7}})",
                   frame("oauthToken", "save_account_secret",
                         "invalid type: integer `7`, expected a string")},
        DecodeCase{"SaveDownloadNeedsAName", "save_download", R"({"text":"BEGIN:VCARD"})",
                   frame("fileName", "save_download",
                         "command save_download missing required key fileName")},
        DecodeCase{"SaveDownloadNeedsAText", "save_download", R"({"fileName":"a.vcf","text":7})",
                   frame("text", "save_download", "invalid type: integer `7`, expected a string")},
        DecodeCase{"ArgumentlessIgnoresAnything", "load_workspace_state", R"({"anything":[1,2,3]})",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, UnknownNamesAreNotDispatched) {
  for (const char* name : {"Load_workspace_state", "load_workspace_state ", "", "launch"}) {
    BridgeCall c{name, "{}", std::nullopt, [](CommandResult) { FAIL() << "must not answer"; }, {}};
    EXPECT_FALSE(dispatch_command(c)) << name;
    EXPECT_EQ(pendrel::bridge::command_not_found_text(name),
              std::string("Command ") + name + " not found");
  }
}

TEST(Dispatch, BytesPayloadFailsOnFirstKeyButNotForArgumentlessCommands) {
  pendrel::testing::TempHome home;
  auto r = call("save_workspace_state", "", std::string("\x01\x02", 2));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), frame("stateJson", "save_workspace_state",
                             "command save_workspace_state expected a value for key stateJson but "
                             "the IPC call used a bytes payload"));
  auto load = call("load_workspace_state", "", std::string("bytes"));
  ASSERT_TRUE(load.has_value()) << load.error();
  EXPECT_TRUE(load->is_null());
  auto probe = call("probe_kestle_mesh", R"({"any":"thing"})", std::string("bytes"));
  ASSERT_TRUE(probe.has_value()) << probe.error();
  EXPECT_TRUE(probe->is_object());
}

TEST(Dispatch, TwoSyncCallsRunAtTheSameTime) {
  pendrel::testing::TempHome home;
  // Every `curl` run waits (up to 5 s) until runs of both calls have started,
  // so the calls can only finish in time when they run side by side.
  pendrel::testing::PathStandIn curl(
      "curl",
      "d=$(dirname \"$0\")\n"
      "touch \"$d/started.$$\"\n"
      "i=0\n"
      "while [ $(ls \"$d\" | grep -c '^started') -lt 2 ]; do\n"
      "  i=$((i+1)); [ $i -gt 500 ] && { touch \"$d/alone\"; exit 7; }\n"
      "  sleep 0.01\n"
      "done\n");
  auto sync_call = [](const std::string& id) {
    return std::async(std::launch::async, [id] {
      return call("imap_sync_account",
                  R"({"accountId":")" + id +
                      R"(","email":"e@x.test","host":"127.0.0.1","port":1,"security":"None",)"
                      R"("username":"u","oauthToken":"t"})");
    });
  };
  auto first = sync_call("acct-a");
  auto second = sync_call("acct-b");
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ((*a)["account_id"], "acct-a");
  EXPECT_EQ((*b)["account_id"], "acct-b");
  EXPECT_FALSE(std::filesystem::exists(curl.dir() / "alone"));
}

}  // namespace

namespace {

TEST(TextArguments, AreStoredAsTheyCameAndDecodeLikeJsonStrings) {
  pendrel::testing::TempHome home;
  // NUL, quotes, backslashes and non-ASCII reach the file byte for byte.
  const char raw[] = "{\"a\":\"\\u0000\\\"\"}\0tail \xc3\xa9";
  const std::string doc(raw, sizeof raw - 1);
  auto saved = call_with_texts("save_workspace_state", "{}", {{"stateJson", doc}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  auto loaded = call("load_workspace_state", "");
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->get<std::string>(), doc);

  // A text where another type belongs fails with the same words as in JSON.
  auto port =
      call_with_texts("imap_test_connection", R"({"accountId":"a","host":"h"})", {{"port", "993"}});
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error(),
            frame("port", "imap_test_connection", "invalid type: string \"993\", expected u16"));
  // Text and JSON keys together, decoded in the table's order.
  auto url = call_with_texts("open_external_url", R"({"other":1})", {{"url", ""}});
  ASSERT_FALSE(url.has_value());
  EXPECT_EQ(url.error().find("invalid args"), std::string::npos) << url.error();
}

}  // namespace
