/*
 * Checks the header values, builds the whole message in memory and stores it as a new file in one
 * write, throwing when any step fails.
 */
#include "mail/outbox.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "util/clock.hpp"
#include "util/random.hpp"

namespace tb {

void write_mail(const std::string& outbox_dir, const std::string& to, const std::string& subject,
                const std::string& body) {
  // A line break in a header value would start a header of the caller's choosing.
  if ((to + subject).find_first_of("\r\n") != std::string::npos) throw std::runtime_error("line break in a mail header");
  std::filesystem::create_directories(outbox_dir);
  // The time leads the name, and the random part keeps mails of the same millisecond apart.
  std::string path = outbox_dir + "/" + std::to_string(now_ms()) + "-" + random_token(6) + ".eml";
  std::string text = "To: " + to + "\r\nSubject: " + subject + "\r\nDate: " + iso_now() +
                     "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
  // O_EXCL refuses an existing name instead of overwriting it, and the mode applies from creation.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw std::runtime_error("cannot write mail");
  // A short write counts as failure too.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write mail");
}

}  // namespace tb
