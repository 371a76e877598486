/*
 * Serves canned answers over TLS or plain HTTP on a loopback port, from one background thread that
 * takes connections one after another. The constructor binds the port before it starts the thread,
 * so url() gives a usable address as soon as the object exists. respond() and requests() share the
 * answer table and the request log with reply(), under mutex_. A connection carries one request:
 * answer() reads the head, reply() logs it and builds the bytes, and then the connection closes.
 */
#include "support/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tessarine::testing_support {
namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// `name` must be in lower case, since only the copy of the head is lowered for the search; the
// value is cut from the original and keeps its case. A header that is not there gives an empty
// string.
std::string headerValue(const std::string& head, const std::string& name) {
  std::string lowered = head;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto at = lowered.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  // Steps over the line break, the name and the colon: for "accept" that is 6 + 3 = 9 characters
  // past the match, then any spaces.
  auto start = head.find_first_not_of(' ', at + name.size() + 3);
  return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace

// If a step throws, the static stays unset and the next call starts again in a new folder.
const TestCertificates& TestCertificates::get() {
  static const TestCertificates certificates = [] {
    char pattern[] = "/tmp/tessarine-ca-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    TestCertificates made;
    made.folder = pattern;
    made.caFile = made.folder / "ca.pem";
    made.certificateFile = made.folder / "server.pem";
    made.keyFile = made.folder / "server.key";
    const std::string dir = made.folder.string();
    // Clients match an IP address against this extension, not the common name. The temporary
    // stream closes at the end of the statement, so openssl reads a complete file below.
    std::ofstream(made.folder / "san.cnf") << "subjectAltName=IP:127.0.0.1\n";
    run("cd '" + dir + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Tessarine Test CA'");
    run("cd '" + dir + "' && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout server.key -out server.csr -subj '/CN=127.0.0.1'");
    run("cd '" + dir + "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile san.cnf");
    return made;
  }();
  return certificates;
}

HttpsServer::HttpsServer(Transport transport) {
  if (transport == Transport::Tls) {
    const TestCertificates& certificates = TestCertificates::get();
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_file(tls_, certificates.certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, certificates.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("cannot set up TLS");
    }
  }
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // No port was set, so the system picks a free one and several servers can run side by side;
  // getsockname writes the chosen port back into `address`.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the thread reads listener_ and tls_ without a lock.
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  // The thread must be gone before the socket and the TLS context it uses are released.
  stopping_ = true;
  thread_.join();
  close(listener_);
  if (tls_) SSL_CTX_free(tls_);
}

void HttpsServer::respond(const std::string& path, CannedResponse response) {
  std::lock_guard lock(mutex_);
  responses_[path] = std::move(response);
}

std::string HttpsServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit brings the loop back to stopping_; a bare accept would block the
    // destructor's join when no client comes.
    if (poll(&waiting, 1, 50) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    answer(client);
    close(client);
  }
}

std::string HttpsServer::reply(const std::string& head) {
  // In "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and ends before the next
  // space: "/a".
  auto pathStart = head.find(' ') + 1;
  std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
  CannedResponse response{404, "not found"};
  {
    // The request is logged even when its path has no answer and gets the 404.
    std::lock_guard lock(mutex_);
    requests_.push_back({path, headerValue(head, "accept"), headerValue(head, "user-agent")});
    if (auto found = responses_.find(path); found != responses_.end()) response = found->second;
  }
  std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " Canned\r\nConnection: close\r\n";
  if (!response.location.empty()) reply += "Location: " + response.location + "\r\n";
  if (response.status != 204) {
    reply += "Content-Length: " + std::to_string(response.declaredLength.value_or(response.body.size())) + "\r\n";
  }
  reply += "\r\n";
  if (response.status != 204) reply += response.body;
  return reply;
}

void HttpsServer::answer(int client) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, client);
    // A client that refuses the certificate ends here, so its attempt never shows in requests().
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  auto receive = [&](char* buffer, int size) { return ssl ? SSL_read(ssl, buffer, size) : int(read(client, buffer, size)); };
  auto send = [&](const char* data, int size) { return ssl ? SSL_write(ssl, data, size) : int(write(client, data, size)); };
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    int got = receive(buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, std::size_t(got));
  }
  std::string answer = reply(head);
  // One write may take only part of the answer, so the rest is sent from where it stopped.
  for (std::size_t sent = 0; sent < answer.size();) {
    int step = send(answer.data() + sent, int(answer.size() - sent));
    if (step <= 0) break;
    sent += std::size_t(step);
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace tessarine::testing_support
