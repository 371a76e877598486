#pragma once
// A listener on loopback that accepts connections and never answers: the network of a machine
// whose connections hang, the case where the page's probe of the live site waits longest.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tessarine {

// Its port, or -1 when it cannot listen. It stays open until the process ends.
inline int silentListener() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  return ntohs(address.sin_port);
}

}  // namespace tessarine
