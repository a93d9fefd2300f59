/*
 * Decodes each bridge call's arguments and runs the matching command as a detached coroutine.
 * dispatch_command looks the name up in kCommands, moves the call into a copy it owns, drops
 * arguments the command never reads, and spawns run_call. Workspace saves go to one shared strand
 * and are counted in g_saves_in_flight; every other command goes to the runtime. run_call parses
 * args_json inside the task, wraps it in an Args view, awaits the entry's runner, turns any
 * exception into an error result and replies exactly once. It then lowers the save count and gives
 * a large call's memory back to the system.
 */
#include "bridge/dispatcher.hpp"

#include <malloc.h>

#include <array>
#include <asio/strand.hpp>
#include <atomic>
#include <string_view>

#include "bridge/args.hpp"
#include "credentials/discovery.hpp"
#include "credentials/google_oauth.hpp"
#include "credentials/link_opener.hpp"
#include "credentials/secret_store.hpp"
#include "downloads/downloads.hpp"
#include "mail/connection_test.hpp"
#include "mail/mail_sender.hpp"
#include "mail/mailbox_sync.hpp"
#include "monitor/mesh_probe.hpp"
#include "runtime/runtime.hpp"
#include "workspace/workspace_store.hpp"

namespace pendrel::bridge {
namespace {

// Each decoder reads the keys in the table's order and stops at the first
// failure; `TRY` returns that failure as the call's answer.
#define TRY(var, expr)                                     \
  auto var##_r = (expr);                                   \
  if (!var##_r) co_return std::unexpected(var##_r.error()); \
  auto var = std::move(*var##_r)

// accountId and secret are required and oauthToken may be absent. When several keys are bad, only
// the first in this order is reported, because TRY returns at once.
asio::awaitable<CommandResult> run_save_account_secret(const Args& a) {
  TRY(account_id, a.required_string("accountId"));
  TRY(secret, a.required_string("secret"));
  TRY(token, a.optional_oauth_token("oauthToken"));
  // A named argument: g++ 12 destroys a braced temporary inside co_await twice.
  credentials::SaveAccountSecretArgs args{std::move(account_id), std::move(secret), std::move(token)};
  co_return co_await credentials::save_account_secret(std::move(args));
}

asio::awaitable<CommandResult> run_has_account_secrets(const Args& a) {
  TRY(ids, a.required_string_array("accountIds"));
  co_return co_await credentials::has_account_secrets(std::move(ids));
}

asio::awaitable<CommandResult> run_load_workspace_state(const Args&) {
  co_return co_await workspace::load_workspace_state();
}

// The three optional keys decode only after stateJson succeeds. The state is handed over as an
// lvalue while the options are moved into a SaveOptions.
asio::awaitable<CommandResult> run_save_workspace_state(const Args& a) {
  TRY(state, a.required_text("stateJson"));
  TRY(save_id, a.optional_string("saveId"));
  TRY(kept_from, a.optional_string("keptFrom"));
  TRY(kept, a.optional_u64_array("kept"));
  workspace::SaveOptions options{std::move(save_id), std::move(kept_from), std::move(kept)};
  co_return co_await workspace::save_workspace_state(state, std::move(options));
}

// Shared by the IMAP and SMTP connection tests. The lambda `s` reads one required string into a
// field and answers the error text, or nullopt on success, so each required key takes one line.
// Keys are read in the order accountId, host, port, security, username, password,
// allowInsecureSsl, oauthToken, and the first failure is the answer.
std::expected<mail::ConnectionTestArgs, std::string> decode_connection_test(const Args& a) {
  mail::ConnectionTestArgs t;
  auto s = [&](const char* k, std::string& out) -> std::optional<std::string> {
    auto r = a.required_string(k);
    if (!r) return r.error();
    out = std::move(*r);
    return std::nullopt;
  };
  if (auto e = s("accountId", t.account_id)) return std::unexpected(*e);
  if (auto e = s("host", t.host)) return std::unexpected(*e);
  auto port = a.required_port("port");
  if (!port) return std::unexpected(port.error());
  t.port = *port;
  if (auto e = s("security", t.security)) return std::unexpected(*e);
  if (auto e = s("username", t.username)) return std::unexpected(*e);
  auto pw = a.optional_string("password");
  if (!pw) return std::unexpected(pw.error());
  t.password = std::move(*pw);
  auto insecure = a.optional_bool("allowInsecureSsl");
  if (!insecure) return std::unexpected(insecure.error());
  t.allow_insecure_ssl = *insecure;
  auto token = a.optional_string("oauthToken");
  if (!token) return std::unexpected(token.error());
  t.oauth_token = std::move(*token);
  return t;
}

asio::awaitable<CommandResult> run_imap_test_connection(const Args& a) {
  TRY(args, decode_connection_test(a));
  co_return co_await mail::imap_test_connection(std::move(args));
}

asio::awaitable<CommandResult> run_smtp_test_connection(const Args& a) {
  TRY(args, decode_connection_test(a));
  co_return co_await mail::smtp_test_connection(std::move(args));
}

// Each key sits in its own block so that the names v and v_r, which TRY declares, can be reused.
// The order of the blocks is the order in which errors are reported.
asio::awaitable<CommandResult> run_imap_sync_account(const Args& a) {
  mail::SyncArgs s;
  { TRY(v, a.required_string("accountId")); s.account_id = std::move(v); }
  { TRY(v, a.required_string("email")); s.email = std::move(v); }
  { TRY(v, a.required_string("host")); s.host = std::move(v); }
  { TRY(v, a.required_port("port")); s.port = v; }
  { TRY(v, a.required_string("security")); s.security = std::move(v); }
  { TRY(v, a.required_string("username")); s.username = std::move(v); }
  { TRY(v, a.optional_u64("maxMessages")); s.max_messages = v; }
  { TRY(v, a.optional_bool("allowInsecureSsl")); s.allow_insecure_ssl = v; }
  { TRY(v, a.optional_string("oauthToken")); s.oauth_token = std::move(v); }
  co_return co_await mail::imap_sync_account(std::move(s));
}

// to and cc are required arrays, so an empty list must still be sent. requestReadReceipt is a
// required bool, while allowInsecureSsl may be left out.
asio::awaitable<CommandResult> run_smtp_send_email(const Args& a) {
  mail::SendArgs s;
  { TRY(v, a.required_string("accountId")); s.account_id = std::move(v); }
  { TRY(v, a.required_string("fromName")); s.from_name = std::move(v); }
  { TRY(v, a.required_string("fromEmail")); s.from_email = std::move(v); }
  { TRY(v, a.required_string_array("to")); s.to = std::move(v); }
  { TRY(v, a.required_string_array("cc")); s.cc = std::move(v); }
  { TRY(v, a.required_string("subject")); s.subject = std::move(v); }
  { TRY(v, a.required_string("bodyHtml")); s.body_html = std::move(v); }
  { TRY(v, a.required_string("smtpHost")); s.smtp_host = std::move(v); }
  { TRY(v, a.required_port("smtpPort")); s.smtp_port = v; }
  { TRY(v, a.required_string("smtpSecurity")); s.smtp_security = std::move(v); }
  { TRY(v, a.required_string("smtpUsername")); s.smtp_username = std::move(v); }
  { TRY(v, a.required_bool("requestReadReceipt")); s.request_read_receipt = v; }
  { TRY(v, a.optional_bool("allowInsecureSsl")); s.allow_insecure_ssl = v; }
  { TRY(v, a.optional_string("oauthToken")); s.oauth_token = std::move(v); }
  co_return co_await mail::smtp_send_email(std::move(s));
}

asio::awaitable<CommandResult> run_autodiscover_mail_settings(const Args& a) {
  TRY(email, a.required_string("email"));
  co_return co_await credentials::autodiscover_mail_settings(std::move(email));
}

// Both keys are optional, so a call with no arguments still reaches start_google_oauth.
asio::awaitable<CommandResult> run_start_google_oauth(const Args& a) {
  TRY(client_id, a.optional_string("clientId"));
  TRY(client_secret, a.optional_string("clientSecret"));
  co_return co_await credentials::start_google_oauth(std::move(client_id), std::move(client_secret));
}

asio::awaitable<CommandResult> run_open_external_url(const Args& a) {
  TRY(url, a.required_string("url"));
  co_return co_await credentials::open_external_url(std::move(url));
}

asio::awaitable<CommandResult> run_save_download(const Args& a) {
  TRY(file_name, a.required_string("fileName"));
  TRY(text, a.required_text("text"));
  co_return co_await downloads::save_download(std::move(file_name), text);
}

// This runner ignores its Args. Its table row has takes_args false, so dispatch_command has
// already dropped whatever the call carried.
asio::awaitable<CommandResult> run_probe_kestle_mesh(const Args&) {
  co_return co_await monitor::probe_kestle_mesh();
}

#undef TRY

using Runner = asio::awaitable<CommandResult> (*)(const Args&);
// One row of the command table. name is compared exactly with call.command; takes_args false makes
// dispatch_command clear the JSON and raw bytes before the task starts.
struct Entry {
  std::string_view name;
  Runner run;
  bool takes_args;
  // Saves of the workspace must run one at a time in the order received: they
  // are started on one strand, and a save does its file work without
  // suspending, so the strand runs them whole and first-come first-served.
  bool in_arrival_order = false;
};

// Lookup is a linear scan that stops at the first equal name, and the names here are distinct.
// save_workspace_state is the only row that sets in_arrival_order.
constexpr std::array<Entry, 13> kCommands{{
    {"save_account_secret", run_save_account_secret, true},
    {"has_account_secrets", run_has_account_secrets, true},
    {"load_workspace_state", run_load_workspace_state, false},
    {"save_workspace_state", run_save_workspace_state, true, true},
    {"imap_test_connection", run_imap_test_connection, true},
    {"smtp_test_connection", run_smtp_test_connection, true},
    {"imap_sync_account", run_imap_sync_account, true},
    {"smtp_send_email", run_smtp_send_email, true},
    {"autodiscover_mail_settings", run_autodiscover_mail_settings, true},
    {"start_google_oauth", run_start_google_oauth, true},
    {"open_external_url", run_open_external_url, true},
    {"probe_kestle_mesh", run_probe_kestle_mesh, false},
    {"save_download", run_save_download, true},
}};

// Raised in dispatch_command before a save's task is spawned, and lowered in run_call after its
// reply, so it counts saves that are queued or running.
std::atomic<size_t> g_saves_in_flight{0};

// A call that carried this much leaves large free blocks behind once it ends.
constexpr size_t kLargeCallBytes = size_t{8} << 20;

// The sum of the JSON text, the raw byte payload and every text argument's size. For example, 200
// bytes of JSON plus a 9 MiB text comes to more than kLargeCallBytes (8 MiB, 8388608), so the heap
// is trimmed afterwards.
size_t carried_bytes(const BridgeCall& call) {
  size_t n = call.args_json.size() + (call.bytes ? call.bytes->size() : 0);
  for (const auto& t : call.texts) n += t.size;
  return n;
}

// The call is taken by value, so the coroutine frame owns it and its buffers until the end.
// carried is measured first because the call is emptied further down.
asio::awaitable<void> run_call(const Entry* entry, BridgeCall call) {
  const size_t carried = carried_bytes(call);
  {
    CommandResult result;
    try {
      // Parsed only when there is no raw byte payload and the text is not empty. With
      // allow_exceptions false, bad JSON gives a discarded value, which is turned into null. Each
      // runner's required keys then fail with its own error instead of a parse exception.
      nlohmann::json value;  // stays null (no keys) when nothing parses
      const bool bytes = call.bytes.has_value();
      if (!bytes && !call.args_json.empty()) {
        value = nlohmann::json::parse(call.args_json, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) value = nullptr;
      }
      // Args keeps pointers to value and call.texts. Both live in this frame until run has
      // finished.
      Args args(call.command, &value, bytes, &call.texts);
      result = co_await entry->run(args);
    } catch (const std::exception& e) {
      // No exception may cross the module boundary unanswered.
      result = std::unexpected(std::string(e.what()));
    }
    // Reached on both the normal path and the exception path, so reply is called once for every
    // dispatched call. The enclosing block then destroys result before any trim.
    call.reply(std::move(result));
  }
  // Answered: the file holds this save's text, or its old one whole.
  if (entry->in_arrival_order) g_saves_in_flight.fetch_sub(1);
  // Emptying the call frees args_json, bytes and this call's references to the text buffers.
  // malloc_trim can then return the pages that were freed, including those of the already
  // destroyed result.
  if (carried >= kLargeCallBytes) {
    // Hand the pages of a large save back to the system instead of keeping the
    // peak of the largest document for the rest of the run.
    call = BridgeCall{};
    malloc_trim(0);
  }
}

}  // namespace

// The error text the shell answers with when dispatch_command returns false.
std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

size_t saves_in_flight() { return g_saves_in_flight.load(); }

// On a match the caller's call is moved from and must not be answered again. On no match it is
// left as it was.
bool dispatch_command(BridgeCall& call) {
  for (const auto& entry : kCommands) {
    if (entry.name == call.command) {
      BridgeCall owned = std::move(call);
      if (!entry.takes_args) {
        // These commands never read their arguments: drop them here.
        owned.args_json.clear();
        owned.bytes.reset();
      }
      if (entry.in_arrival_order) {
        // Counted before the task starts, so a quit asked for meanwhile sees it.
        g_saves_in_flight.fetch_add(1);
        // Created on the first save and shared by every later one, all on the workers' executor.
        // The strand runs them one at a time in the order they were posted.
        static auto strand = asio::make_strand(runtime::workers().get_executor());
        asio::co_spawn(strand, run_call(&entry, std::move(owned)), asio::detached);
      } else {
        runtime::spawn_detached(run_call(&entry, std::move(owned)));
      }
      return true;
    }
  }
  return false;
}

}  // namespace pendrel::bridge
