#include "messages/served_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "util/text.hpp"

namespace tb {

namespace fs = std::filesystem;

std::optional<ServedFile> open_inside(const fs::path& root, const std::string& relative) {
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // Rebuilt from its segments, the path can be neither absolute nor climb out before resolution...
  fs::path wanted = base;
  for (const auto& segment : split(relative, '/')) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    wanted /= segment;
  }
  // ...and resolved, no link inside the folder may lead out of it.
  fs::path real = fs::canonical(wanted, ec);
  if (ec) return std::nullopt;
  auto [end, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  if (end != base.end()) return std::nullopt;
  // Non-blocking, so that a named pipe planted in the folder cannot hold a thread.
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto file = std::make_shared<const OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ServedFile{std::move(file), static_cast<uint64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, std::move(real)};
}

}  // namespace tb
