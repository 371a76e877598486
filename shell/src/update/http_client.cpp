/*
 * Performs blocking HTTPS GET requests through libcurl. Each request gets its own handle and
 * header list, both released on every way out, while the user agent and authority file stay with
 * the client. The body gathers in the response as data arrives, and the status is read once the
 * transfer has succeeded.
 */
#include "update/http_client.h"

#include <curl/curl.h>

#include <memory>

namespace tessarine {
namespace {

// libcurl may call this many times for one body, so it appends. Returning a count other than the
// one received would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string userAgent, std::string caFile)
    : userAgent_(std::move(userAgent)), caFile_(std::move(caFile)) {
  // A function-local static, so global set-up runs once however many clients are made.
  static const bool CURL_READY = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)CURL_READY;
}

Result<HttpResponse> CurlHttpClient::get(const std::string& url, std::string_view accept) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Failure{"cannot start an HTTP request"};
  std::string acceptHeader = "Accept: " + std::string(accept);
  // libcurl keeps a pointer to this list, not a copy, so it must live until the transfer ends.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, acceptHeader.c_str()),
                                                                     curl_slist_free_all);
  HttpResponse response;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  // Addresses come from a downloaded manifest: HTTPS only, redirects included, so that no step
  // of the update travels in the clear.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals, which are unsuited to a program with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
  if (!caFile_.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile_.c_str());
  CURLcode result = curl_easy_perform(handle);
  // An HTTP error status is no failure here: a 404 is returned as a response with status 404.
  if (result != CURLE_OK) return Failure{curl_easy_strerror(result)};
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace tessarine
