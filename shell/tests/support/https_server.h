#pragma once
// A small HTTPS server on 127.0.0.1 for the tests, with a certificate from a test authority; the
// same server in plain HTTP stands for a site that a request must never reach.
#include <openssl/ssl.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessarine::testing_support {

// A certificate authority and a server certificate for 127.0.0.1, made with the openssl tool.
struct TestCertificates {
  std::filesystem::path folder;
  std::filesystem::path caFile, certificateFile, keyFile;
  static const TestCertificates& get();  // made once per test process
};

struct CannedResponse {
  int status = 200;
  std::string body;
  std::string location;  // sent as "Location" when not empty
  std::optional<std::size_t> declaredLength;  // a "Content-Length" other than the body's: a cut-off answer
};

struct SeenRequest {
  std::string path;
  std::string accept;
  std::string userAgent;
};

class HttpsServer {
 public:
  enum class Transport { Tls, Plain };

  explicit HttpsServer(Transport transport = Transport::Tls);
  ~HttpsServer();

  void respond(const std::string& path, CannedResponse response);
  std::string url(const std::string& path) const;
  std::vector<SeenRequest> requests() const;

 private:
  void serve();
  void answer(int client);
  std::string reply(const std::string& head);

  SSL_CTX* tls_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, CannedResponse> responses_;
  std::vector<SeenRequest> requests_;
  std::thread thread_;
};

}  // namespace tessarine::testing_support
