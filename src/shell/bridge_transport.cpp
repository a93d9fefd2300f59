// Carries the page's calls: checks the per-start key, sends the shell's own
// service commands to their services and everything else to the command
// handler, and answers on the main loop.
#include <jsc/jsc.h>

#include <string_view>

#include "app/permissions.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
};

// Key comparison in constant time, so timing tells nothing about a guess.
bool key_matches(std::string_view given, std::string_view key) {
  if (given.size() != key.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

// Turns the outcome into the envelope the page script reads. Runs on the
// thread that answers (a runtime worker for commands), so the main loop only
// hands over a finished text.
std::string envelope(const CommandResult& r) {
  Json e = Json::object();
  e["ok"] = r.has_value();
  if (r)
    e["value"] = *r;
  else
    e["error"] = r.error();
  return to_compact_json(e);
}

std::function<void(CommandResult)> replier(WebKitScriptMessageReply* reply, JSCContext* js) {
  auto pending = std::make_shared<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))});
  return [pending](CommandResult result) {
    auto text = std::make_shared<std::string>(envelope(result));
    post_to_main([pending, text] {
      JSCValue* value = jsc_value_new_string(pending->js, text->c_str());
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(pending->reply);
      g_object_unref(pending->js);
    });
  };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& shell = *static_cast<Shell::Impl*>(data);
  auto refuse = [&] {
    webkit_script_message_reply_return_error_message(reply, "Call refused");
    return TRUE;
  };
  if (!jsc_value_is_string(value)) return refuse();
  gchar* raw = jsc_value_to_string(value);
  std::string message(raw);
  g_free(raw);

  const size_t first = message.find('\n');
  const size_t second = first == std::string::npos ? first : message.find('\n', first + 1);
  if (second == std::string::npos) return refuse();
  if (!key_matches(std::string_view(message).substr(0, first), shell.key)) return refuse();
  // Only the short command line is decoded here; the arguments are decoded by
  // the command's own task.
  Json name = Json::parse(message.begin() + static_cast<long>(first) + 1,
                          message.begin() + static_cast<long>(second), nullptr, false);
  if (!name.is_string()) return refuse();

  bridge::BridgeCall call;
  call.command = name.get<std::string>();
  call.args_json = message.substr(second + 1);
  call.reply = replier(reply, jsc_value_get_context(value));

  if (call.command.starts_with(app::kServiceCommandPrefix)) {
    serve_service_command(shell, shell.context.main_window.label, call.command, call.args_json,
                          std::move(call.reply));
    return TRUE;
  }
  if (!shell.handler || !shell.handler(call)) {
    call.reply(std::unexpected(bridge::command_not_found_text(call.command)));
  }
  return TRUE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* manager, Shell::Impl& shell) {
  const std::string signal =
      std::string("script-message-with-reply-received::") + kMessageHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, kMessageHandlerName, nullptr);
  const std::string origin = std::string(kScheme) + "://" + kSchemeHost + "/*";
  const gchar* allow[] = {origin.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(shell.page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace pendrel::shell
