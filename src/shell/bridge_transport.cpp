// Carries the page's calls: checks the per-start key, sends the shell's own
// service commands to their services and everything else to the command
// handler, and answers on the main loop, each call once: with the number its
// answer waits under, the answer itself going to the message that collects it.
#include <jsc/jsc.h>
#include <malloc.h>

#include <optional>
#include <string_view>
#include <vector>

#include "app/permissions.hpp"
#include "shell/one_shot_reply.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

// The page's reply to one call and the script context its message came in,
// held until the call is answered. Made, used and destroyed on the main thread
// only (see one_shot_reply), each exactly once.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_)
      webkit_script_message_reply_return_error_message(reply_, "The call was dropped");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  // Only a number goes back: it holds no part of this context's heap, which
  // may no longer be the one the reply is read in. The page collects the
  // answer under it.
  void answer_with_ticket(uint64_t id) {
    JSCValue* ticket = jsc_value_new_number(js_, static_cast<double>(id));
    webkit_script_message_reply_return_value(reply_, ticket);
    g_object_unref(ticket);
    answered_ = true;
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  bool answered_ = false;
};

// Key comparison in constant time, so timing tells nothing about a guess.
bool key_matches(std::string_view given, std::string_view key) {
  if (given.size() != key.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

JSCValue* js_string(JSCContext* js, std::string_view s) {
  // From bytes, so a text holding NUL is carried whole.
  GBytes* bytes = g_bytes_new_static(s.data(), s.size());
  JSCValue* v = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return v;
}

// A small JSON value (where an answer's large texts are) as a script value.
JSCValue* to_js(JSCContext* js, const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return jsc_value_new_boolean(js, v.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return jsc_value_new_number(js, v.get<double>());
    case Json::value_t::string:
      return js_string(js, v.get_ref<const std::string&>());
    case Json::value_t::array: {
      JSCValue* array = jsc_value_new_array(js, G_TYPE_NONE);
      for (size_t i = 0; i < v.size(); ++i) {
        JSCValue* item = to_js(js, v[i]);
        jsc_value_object_set_property_at_index(array, static_cast<guint>(i), item);
        g_object_unref(item);
      }
      return array;
    }
    case Json::value_t::object: {
      JSCValue* object = jsc_value_new_object(js, nullptr, nullptr);
      for (const auto& [k, item_json] : v.items()) {
        JSCValue* item = to_js(js, item_json);
        jsc_value_object_set_property(object, k.c_str(), item);
        g_object_unref(item);
      }
      return object;
    }
    default:
      return jsc_value_new_null(js);
  }
}

constexpr size_t kLargeAnswerBytes = size_t{8} << 20;

// [true, JSON text], [true, JSON text, [path, id, slice count, ...]] (the
// large texts, put in `store` for the page to fetch in slices) or [false,
// error text], as the page script reads it, made in `js`: the context of the
// message being handled.
JSCValue* answer_value(JSCContext* js, ReadyAnswer& ready, SliceStore& store) {
  JSCValue* answer = jsc_value_new_array(js, G_TYPE_NONE);
  JSCValue* ok = jsc_value_new_boolean(js, ready.ok);
  JSCValue* body = js_string(js, ready.text);
  jsc_value_object_set_property_at_index(answer, 0, ok);
  jsc_value_object_set_property_at_index(answer, 1, body);
  if (!ready.large.empty()) {
    Json holes = Json::array();
    for (auto& [path, text] : ready.large) {
      auto [id, count] = store.put(std::move(text));
      holes.push_back(std::move(path));
      holes.push_back(id);
      holes.push_back(count);
    }
    JSCValue* where = to_js(js, holes);
    jsc_value_object_set_property_at_index(answer, 2, where);
    g_object_unref(where);
  }
  g_object_unref(body);
  g_object_unref(ok);
  return answer;
}

// The call's answer is parked and the page told its number; the page then
// collects it, [key, null, number], and gets the value made in the context of
// that message.
std::function<void(CommandResult)> replier(WebKitScriptMessageReply* reply, JSCContext* js,
                                           ParkedAnswers& answers) {
  auto once = one_shot_reply<PendingReply, ReadyAnswer>(
      std::make_unique<PendingReply>(reply, js),
      [&answers](PendingReply& pending, ReadyAnswer ready) {
        pending.answer_with_ticket(answers.put(std::move(ready)));
      });
  // The answer is made ready on the thread that answers, off the main loop.
  return [once](CommandResult outcome) {
    once(ready_answer(std::move(outcome), SliceStore::kSliceBytes));
  };
}

JSCValue* item_at(JSCValue* array, guint i) {
  return jsc_value_object_get_property_at_index(array, i);
}

// The UTF-8 text of a string value, adopted without a further copy.
std::optional<bridge::TextArg> text_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  gsize size = 0;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gpointer data = g_bytes_unref_to_data(bytes, &size);
  bridge::TextArg t;
  t.data = std::shared_ptr<const char>(static_cast<const char*>(data),
                                       [](const char* p) { g_free(const_cast<char*>(p)); });
  t.size = size;
  return t;
}

// A whole number the page sent (an id or a slice's index).
std::optional<uint64_t> count_of(JSCValue* value) {
  if (!jsc_value_is_number(value)) return std::nullopt;
  const double d = jsc_value_to_double(value);
  if (!(d >= 0 && d < 9007199254740992.0) || d != static_cast<double>(static_cast<uint64_t>(d)))
    return std::nullopt;
  return static_cast<uint64_t>(d);
}

guint length_of(JSCValue* array) {
  JSCValue* length = jsc_value_object_get_property(array, "length");
  const guint n = static_cast<guint>(jsc_value_to_int32(length));
  g_object_unref(length);
  return n;
}

std::optional<bridge::TextArg> text_at(JSCValue* array, guint i) {
  JSCValue* item = item_at(array, i);
  auto t = text_of(item);
  g_object_unref(item);
  return t;
}

std::optional<uint64_t> count_at(JSCValue* array, guint i) {
  JSCValue* item = item_at(array, i);
  auto n = count_of(item);
  g_object_unref(item);
  return n;
}

bool key_at_matches(JSCValue* value, std::string_view key) {
  if (!jsc_value_is_array(value)) return false;
  auto given_key = text_at(value, 0);
  return given_key && key_matches(given_key->view(), key);
}

// [key, null, ...]: a message that moves a slice, not a call.
bool is_slice(JSCValue* value) {
  JSCValue* command = item_at(value, 1);
  const bool null = jsc_value_is_null(command);
  g_object_unref(command);
  return null;
}

// [key, null, id, index, [text, ...]]: one slice of a large text argument, in
// the pieces the page made it of (never joined there, so a save leaves no copy
// of the document behind in the page), gathered until the call that names it
// arrives.
bool read_slice(JSCValue* value, SliceAssembler& slices) {
  auto id = count_at(value, 2);
  auto index = count_at(value, 3);
  JSCValue* parts = item_at(value, 4);
  bool ok = id && index && jsc_value_is_array(parts);
  std::vector<bridge::TextArg> texts;
  const guint n = ok ? length_of(parts) : 0;
  texts.reserve(n);
  for (guint i = 0; ok && i < n; ++i) {
    auto text = text_at(parts, i);
    if (text)
      texts.push_back(std::move(*text));
    else
      ok = false;
  }
  g_object_unref(parts);
  if (!ok) return false;
  std::vector<std::string_view> views;
  views.reserve(texts.size());
  for (const auto& t : texts) views.push_back(t.view());
  return slices.add(*id, *index, views);
}

// [key, command, other arguments as JSON, [name, text, ...], [name, id, slices, ...]];
// anything else is refused. The texts are taken as they are, never parsed here;
// a text sent in slices must have come whole, every slice in its order.
std::optional<bridge::BridgeCall> read_call(JSCValue* value, SliceAssembler& slices) {
  auto command = text_at(value, 1);
  auto args = text_at(value, 2);
  if (!command || !args) return std::nullopt;
  bridge::BridgeCall call;
  call.command = std::string(command->view());
  call.args_json = std::string(args->view());

  JSCValue* texts = item_at(value, 3);
  bool ok = jsc_value_is_array(texts);
  const guint n = ok ? length_of(texts) : 0;
  ok = ok && n % 2 == 0;
  for (guint i = 0; ok && i < n; i += 2) {
    auto name = text_at(texts, i);
    auto text = text_at(texts, i + 1);
    if (!name || !text) {
      ok = false;
      break;
    }
    text->name = std::string(name->view());
    call.texts.push_back(std::move(*text));
  }
  g_object_unref(texts);

  // Absent from a call without sliced texts.
  JSCValue* sliced = item_at(value, 4);
  if (ok && !jsc_value_is_undefined(sliced)) {
    ok = jsc_value_is_array(sliced);
    const guint m = ok ? length_of(sliced) : 0;
    ok = ok && m % 3 == 0;
    for (guint i = 0; ok && i < m; i += 3) {
      auto name = text_at(sliced, i);
      auto id = count_at(sliced, i + 1);
      auto count = count_at(sliced, i + 2);
      std::optional<bridge::TextArg> text;
      if (name && id && count) text = slices.take(*id, *count);
      if (!text) {
        ok = false;
        break;
      }
      text->name = std::string(name->view());
      call.texts.push_back(std::move(*text));
    }
  }
  g_object_unref(sliced);
  if (!ok) return std::nullopt;
  return call;
}

// The shell's own service commands read one JSON object; their arguments are
// small, so the texts go back into it.
std::string whole_args_json(const bridge::BridgeCall& call) {
  if (call.texts.empty()) return call.args_json;
  Json args = Json::parse(call.args_json, nullptr, false);
  if (!args.is_object()) args = Json::object();
  for (const auto& t : call.texts) args[t.name] = std::string(t.view());
  return to_compact_json(args);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& shell = *static_cast<Shell::Impl*>(data);
  if (!key_at_matches(value, shell.key)) {
    webkit_script_message_reply_return_error_message(reply, "Call refused");
    return TRUE;
  }
  if (is_slice(value)) {
    JSCContext* js = jsc_value_get_context(value);
    JSCValue* done = nullptr;
    const guint n = length_of(value);
    if (n == 2) {
      // [key, null]: the page has started afresh; what it left half-way is dropped.
      shell.slices.clear();
      shell.answer_texts.clear();
      shell.answers.clear();
      done = jsc_value_new_null(js);
    } else if (n == 3) {
      // [key, null, number]: the answer of a call that has finished.
      auto id = count_at(value, 2);
      if (auto answer = id ? shell.answers.take(*id) : std::nullopt) {
        const size_t text_bytes = answer->bytes();
        JSCValue* reply_value = answer_value(js, *answer, shell.answer_texts);
        webkit_script_message_reply_return_value(reply, reply_value);
        g_object_unref(reply_value);
        if (text_bytes >= kLargeAnswerBytes) {
          // A large answer (a stored document, a synchronised huge message)
          // leaves its pages behind in every thread that built it; hand them back.
          answer.reset();
          malloc_trim(0);
        }
        return TRUE;
      }
    } else if (n == 4) {
      // [key, null, id, index]: a slice of an answer's text.
      auto id = count_at(value, 2);
      auto index = count_at(value, 3);
      auto text = id && index ? shell.answer_texts.slice(*id, *index) : std::nullopt;
      if (text) done = js_string(js, *text);
    } else if (read_slice(value, shell.slices)) {
      shell.last_slice = std::chrono::steady_clock::now();
      done = jsc_value_new_null(js);
    }
    if (!done) {
      webkit_script_message_reply_return_error_message(reply, "Call refused");
      return TRUE;
    }
    webkit_script_message_reply_return_value(reply, done);
    g_object_unref(done);
    return TRUE;
  }
  auto read = read_call(value, shell.slices);
  if (!read) {
    webkit_script_message_reply_return_error_message(reply, "Call refused");
    return TRUE;
  }
  bridge::BridgeCall call = std::move(*read);
  call.reply = replier(reply, jsc_value_get_context(value), shell.answers);

  if (call.command.starts_with(app::kServiceCommandPrefix)) {
    serve_service_command(shell, shell.context.main_window.label, call.command,
                          whole_args_json(call), std::move(call.reply));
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
