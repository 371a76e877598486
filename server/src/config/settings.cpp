/*
 * Builds the server's settings from the environment and the command line, and decides whether a
 * redirect address is allowed. A single table ties each flag and its variable to a function that
 * checks the value and stores it; parse_settings runs the table over the environment first and the
 * arguments second, so the later source overwrites the earlier. The site URL and the redirect list
 * are filled in last, since they depend on the final host and port. redirect_allowed then matches
 * addresses against that list.
 */
#include "config/settings.hpp"

#include <cstdlib>
#include <stdexcept>

#include "util/text.hpp"

namespace tb {

namespace {
struct Option {
  const char* flag;
  const char* env;
  void (*apply)(Settings&, const std::string&);
};

// Takes a plain non-negative integer without a unit. stoll stops at the first character it cannot
// use, so the count it reports must equal the whole length: 50MB uses 2 of 4 characters and is
// refused.
int64_t to_size(const std::string& v) {
  size_t used = 0;
  long long n = std::stoll(v, &used);
  if (used != v.size() || n < 0) throw std::invalid_argument("bad size: " + v);
  return n;
}

// A new row gives an option both its flag and its variable. The functions are plain pointers, so
// the lambdas cannot capture anything. Settings without a row keep their defaults.
const Option OPTIONS[] = {
    {"--host", "TB_HOST", [](Settings& s, const std::string& v) { s.host = v; }},
    {"--port", "TB_PORT",
     [](Settings& s, const std::string& v) {
       auto p = to_size(v);
       // to_size has already refused negative values, so only the upper end is checked here; 0
       // passes.
       if (p > 65535) throw std::invalid_argument("bad port: " + v);
       s.port = static_cast<int>(p);
     }},
    {"--data", "TB_DATA", [](Settings& s, const std::string& v) { s.data_dir = v; }},
    {"--dist", "TB_DIST", [](Settings& s, const std::string& v) { s.dist_dir = v; }},
    {"--publishable-key", "TB_PUBLISHABLE_KEY", [](Settings& s, const std::string& v) { s.publishable_key = v; }},
    {"--site-url", "TB_SITE_URL", [](Settings& s, const std::string& v) { s.site_url = v; }},
    {"--redirect-allow", "TB_REDIRECT_ALLOW",
     [](Settings& s, const std::string& v) {
       // Cleared first so that a flag replaces the list from the environment instead of adding to
       // it. Empty entries are dropped: a,,b gives a and b.
       s.redirect_allow.clear();
       for (auto& entry : split(v, ','))
         if (!entry.empty()) s.redirect_allow.push_back(entry);
     }},
    {"--upload-max", "TB_UPLOAD_MAX", [](Settings& s, const std::string& v) { s.upload_max = to_size(v); }},
    {"--campaign-quota", "TB_CAMPAIGN_QUOTA", [](Settings& s, const std::string& v) { s.campaign_quota = to_size(v); }},
    {"--account-quota", "TB_ACCOUNT_QUOTA", [](Settings& s, const std::string& v) { s.account_quota = to_size(v); }},
    {"--signup-limit", "TB_SIGNUP_LIMIT",
     [](Settings& s, const std::string& v) {
       auto n = to_size(v);
       // The range is checked on the 64-bit value, before the cast to int could cut it down.
       if (n < 1 || n > 1'000'000) throw std::invalid_argument("bad sign-up limit: " + v);
       s.signup_limit = static_cast<int>(n);
     }},
    {"--query-time-limit", "TB_QUERY_TIME_LIMIT",
     [](Settings& s, const std::string& v) {
       s.query_time_limit_ms = to_size(v);
       if (s.query_time_limit_ms < 1) throw std::invalid_argument("bad query time limit: " + v);
     }},
    {"--max-connections", "TB_MAX_CONNECTIONS",
     [](Settings& s, const std::string& v) {
       auto n = to_size(v);
       if (n < 1 || n > 1'000'000) throw std::invalid_argument("bad connection count: " + v);
       s.max_connections = static_cast<int>(n);
     }},
    {"--max-connections-per-address", "TB_MAX_CONNECTIONS_PER_ADDRESS",
     [](Settings& s, const std::string& v) {
       auto n = to_size(v);
       if (n < 1 || n > 1'000'000) throw std::invalid_argument("bad connection count: " + v);
       s.max_connections_per_address = static_cast<int>(n);
     }},
    {"--buffer-max", "TB_BUFFER_MAX", [](Settings& s, const std::string& v) { s.buffer_max = to_size(v); }},
    {"--buffer-per-address", "TB_BUFFER_PER_ADDRESS",
     [](Settings& s, const std::string& v) { s.buffer_per_address = to_size(v); }},
    {"--response-max", "TB_RESPONSE_MAX", [](Settings& s, const std::string& v) { s.response_max = to_size(v); }},
    {"--io-threads", "TB_IO_THREADS",
     [](Settings& s, const std::string& v) {
       auto n = to_size(v);
       if (n < 1 || n > 64) throw std::invalid_argument("bad thread count: " + v);
       s.io_threads = static_cast<int>(n);
     }},
};
}  // namespace

Settings parse_settings(int argc, char** argv) {
  Settings s;
  // A variable that is set but empty still counts as given: a text option becomes empty, and a
  // numeric one throws.
  for (const auto& o : OPTIONS)
    if (const char* v = std::getenv(o.env)) o.apply(s, v);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    // Only the first = separates name and value, so a value may contain more of them. Without one,
    // eq is npos and substr takes the whole argument; the value is then the next argument, or
    // empty if there is none.
    std::string name = arg.substr(0, eq);
    std::string value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    else if (i + 1 < argc) value = argv[++i];
    bool known = false;
    for (const auto& o : OPTIONS)
      if (name == o.flag) {
        o.apply(s, value);
        known = true;
      }
    if (!known) throw std::invalid_argument("unknown option: " + name);
  }
  if (s.site_url.empty()) s.site_url = "http://" + s.host + ":" + std::to_string(s.port);
  while (!s.site_url.empty() && s.site_url.back() == '/') s.site_url.pop_back();
  if (s.redirect_allow.empty()) s.redirect_allow.push_back(s.site_url);
  return s;
}

bool redirect_allowed(const Settings& settings, const std::string& url) {
  // Visible ASCII only: a space, a control character or a backslash would let the address end early, carry
  // a header, or be read as another host by a browser.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
  for (const auto& allowed : settings.redirect_allow) {
    if (!starts_with(url, allowed)) continue;
    // The allowed entry must end at a boundary, so that http://a.b does not admit http://a.b.evil.
    if (url.size() == allowed.size() || allowed.back() == '/') return true;
    char next = url[allowed.size()];
    if (next == '/' || next == '?' || next == '#') return true;
  }
  return false;
}

}  // namespace tb
