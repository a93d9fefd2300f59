// Starts the loopback mail servers and the private keyring of tests/support for a
// test that is not C++ (the browser journeys): one JSON argument says what to start,
// one JSON line on standard output says where it runs, and everything stops when
// standard input closes.
//
//   pendrel_test_servers '{"dovecot": {"users": [{"name": "alice", "password": "pw"}],
//                                     "messages": [{"user": "alice", "file": "a.eml"}]},
//                         "smtp": {"mode": "tls", "user": "alice", "password": "pw"},
//                         "keyring": true}'
//   -> {"imapPort":…, "imapsPort":…, "smtpPort":…, "smtpMessages":"…", "keyringBus":"…", …}
//
// "misbehavingImap": {"messages": 3, "faulty": [1, 2, 3], "fault": "overlong_literal"}
// adds the misbehaving IMAP stand-in (without encryption) at "misbehavingImapPort";
// "fault" may also be "never_completes".
//
// While it runs, "save <user> <file>" on standard input stores one more message and
// answers {"uid":…} (or {"error":…}) on its own line.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "support/dovecot_server.hpp"
#include "support/keyring_session.hpp"
#include "support/misbehaving_imap.hpp"
#include "support/smtp_server.hpp"

namespace {

using nlohmann::json;
using namespace pendrel::testing;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

json save(DovecotServer& dovecot, const std::string& user, const std::string& file) {
  auto uid = dovecot.save_message(user, read_file(file));
  if (!uid) return {{"error", uid.error()}};
  return {{"uid", *uid}};
}

SmtpMode smtp_mode(const std::string& name) {
  if (name == "plain") return SmtpMode::plain;
  if (name == "tls") return SmtpMode::tls;
  return SmtpMode::starttls;
}

int fail(const std::string& why) {
  std::cout << json{{"error", why}}.dump() << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pendrel_test_servers '<json>'");
  const json config = json::parse(argv[1], nullptr, false);
  if (config.is_discarded()) return fail("the argument is not JSON");
  json answer = json::object();

  // The keyring first: it points this process's HOME and bus at itself, and the
  // servers below need neither.
  std::unique_ptr<KeyringSession> keyring;
  if (config.value("keyring", false)) {
    auto started = KeyringSession::start();
    if (!started) return fail("keyring: " + started.error());
    keyring = std::move(*started);
    answer["keyringBus"] = keyring->bus_address();
    answer["keyringHome"] = (keyring->home() / "home").string();
  }

  std::optional<DovecotServer> dovecot;
  if (config.contains("dovecot")) {
    const json& d = config["dovecot"];
    DovecotOptions options;
    if (d.contains("users")) {
      options.users.clear();
      for (const auto& u : d["users"]) options.users.push_back({u["name"], u["password"]});
    }
    options.tls = d.value("tls", true);
    dovecot.emplace(options);
    if (!dovecot->error().empty()) return fail("dovecot: " + dovecot->error());
    for (const auto& m : d.value("messages", json::array())) {
      json saved = save(*dovecot, m["user"], m["file"]);
      if (saved.contains("error"))
        return fail("doveadm save: " + saved["error"].get<std::string>());
    }
    answer["imapPort"] = dovecot->imap_port();
    answer["imapsPort"] = dovecot->imaps_port();
  }

  std::optional<SmtpServer> smtp;
  if (config.contains("smtp")) {
    const json& s = config["smtp"];
    SmtpOptions options;
    options.mode = smtp_mode(s.value("mode", "starttls"));
    options.user = s.value("user", options.user);
    options.password = s.value("password", options.password);
    smtp.emplace(options);
    if (!smtp->error().empty()) return fail("smtp: " + smtp->error());
    answer["smtpPort"] = smtp->port();
    answer["smtpMessages"] = (smtp->dir() / "messages").string();
  }

  std::optional<MisbehavingImap> misbehaving;
  if (config.contains("misbehavingImap")) {
    const json& m = config["misbehavingImap"];
    std::set<int> faulty;
    for (const auto& uid : m.value("faulty", json::array())) faulty.insert(uid.get<int>());
    const FetchFault fault = m.value("fault", "overlong_literal") == "never_completes"
                                 ? FetchFault::never_completes
                                 : FetchFault::overlong_literal;
    misbehaving.emplace(m.value("messages", 3), std::move(faulty), fault);
    if (misbehaving->port() == 0) return fail("misbehaving IMAP stand-in: cannot listen");
    answer["misbehavingImapPort"] = misbehaving->port();
  }

  std::cout << answer.dump() << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb, user, file;
    words >> verb >> user >> file;
    if (verb == "save" && dovecot)
      std::cout << save(*dovecot, user, file).dump() << std::endl;
    else
      std::cout << json{{"error", "unknown request: " + line}}.dump() << std::endl;
  }
  return 0;
}
