#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

// Server settings: flags win over environment variables, which win over the defaults.
struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string data_dir = "data";
  std::string dist_dir = "dist";
  // The key the front end is built with; requests carrying it act as the anonymous role.
  std::string publishable_key = "sb_publishable_tessarine_local";
  // Public address of this server, used in mailed links; defaults to http://host:port.
  std::string site_url;
  // Addresses (origins or prefixes) that auth redirects may go to; defaults to the site URL.
  std::vector<std::string> redirect_allow;
  int64_t upload_max = 50LL * 1024 * 1024;
  // Bytes the bucket holds for one campaign, and for all that one account uploaded.
  int64_t campaign_quota = 512LL * 1024 * 1024;
  int64_t account_quota = 1024LL * 1024 * 1024;
  int64_t body_max = 16LL * 1024 * 1024;
  int64_t frame_max = 16LL * 1024 * 1024;
  // Sign-ups allowed from one address in an hour.
  int signup_limit = 30;
  // A table request still running after this many milliseconds is stopped with a timeout error.
  int64_t query_time_limit_ms = 3000;
  // Open sockets beyond this are closed as soon as accepted.
  int max_connections = 16384;
  // The same for the sockets of one client address (an IPv6 client counts by its /64). A page holds a
  // socket and a few requests; a tool opening thousands from one address must raise it.
  int max_connections_per_address = 256;
  // Bytes held for all sockets together: request bodies being read, websocket frames partly received or
  // not yet sent, answers not yet sent.
  int64_t buffer_max = 1LL << 30;
  // The part of those bytes one client address may hold.
  int64_t buffer_per_address = 128LL << 20;
  // A table answer above this many bytes is refused with an error rather than built.
  int64_t response_max = 32LL << 20;
  // Threads doing socket work; database and channel logic stay serialized whatever the count.
  int io_threads = 4;
};

// Throws std::invalid_argument with a message for an unknown flag or a bad value.
Settings parse_settings(int argc, char** argv);
bool redirect_allowed(const Settings& settings, const std::string& url);

}  // namespace tb
