/*
 * Answers requests for the shell's own URI scheme from the files compiled into the program. Once
 * the scheme is registered on a context, each request reaches serveLocalFile, which turns the
 * address into a path, unpacks the file and passes the bytes to answer. A foreign origin, an
 * unknown path and a stream that does not unpack all end in the same 404.
 */
#include "app/local_scheme.h"

#include <string>

#include "assets/embedded_files.h"
#include "context/origin.h"

namespace tessarine {
namespace {

void answer(WebKitURISchemeRequest* request, int status, std::string_view mimeType, std::string body) {
  // The stream may be read after this function returns, so the body moves to the heap. The GBytes
  // points into it without copying and deletes it with its last reference.
  auto* held = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  const std::string type(mimeType);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // The type is ours, chosen per file: the web view must not guess another one.
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serveLocalFile(WebKitURISchemeRequest* request, gpointer) {
  // The path is a view into the request's own address, so it must not be kept beyond the request.
  auto path = localPath(webkit_uri_scheme_request_get_uri(request));
  std::optional<std::string> plain = path ? readEmbeddedFile(*path) : std::nullopt;
  if (!plain) {
    answer(request, 404, "text/plain; charset=utf-8", "not found");
    return;
  }
  answer(request, 200, mimeTypeFor(*path), std::move(*plain));
}

}  // namespace

void registerLocalScheme(WebKitWebContext* context) {
  // A string_view need not end in a null character, which the C calls below rely on.
  const std::string scheme(SHELL_SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveLocalFile, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure origin of its own, so that module scripts, fetch and storage behave as on HTTPS.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tessarine
