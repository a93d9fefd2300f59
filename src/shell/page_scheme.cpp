// Serves the embedded page over our own scheme, one host, with the page's
// content-security policy in the response headers. Nothing comes from disk.
#include <libsoup/soup.h>

#include "app/embedded_assets.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

void respond(WebKitURISchemeRequest* request, const Shell::Impl& shell, int status,
             const char* reason, std::string body, const std::string& type) {
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), body.size()), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // These headers replace every other one, so the type goes here as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              shell.context.content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& shell = *static_cast<const Shell::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const bool our_host = parsed && g_strcmp0(g_uri_get_host(parsed), kSchemeHost) == 0;
  if (parsed) g_uri_unref(parsed);
  std::optional<std::string> content;
  if (our_host && path) content = app::asset(path);
  if (!content) {
    respond(request, shell, 404, "Not Found", "", "text/plain; charset=utf-8");
    return;
  }
  respond(request, shell, 200, "OK", std::move(*content), app::content_type_for(path));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, Shell::Impl& shell) {
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, &shell, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace pendrel::shell
