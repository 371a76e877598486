/*
 * Collects an upload in a randomly named file of the partial folder, then renames it to the
 * object's place, so that the object's name never leads to a half-written file. The calls run in
 * order: `create_partial`, `append` for each chunk, `sync`, then `place`, which syncs folders but
 * not the file's own bytes. Both folders sit under one root because a rename cannot cross file
 * systems.
 */
#include "storage/object_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/random.hpp"
#include "util/text.hpp"

namespace tb {

namespace fs = std::filesystem;

namespace {
const char* PARTIAL_FOLDER = "partial";
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `name` inside `parent`, made when missing; nullptr with errno set when it cannot be entered.
std::unique_ptr<OpenFile> enter_folder(const OpenFile& parent, const std::string& name) {
  int fd = ::openat(parent.fd, name.c_str(), FOLDER_FLAGS);
  if (fd < 0 && errno == ENOENT) {
    // EEXIST means the folder appeared after the first open, which is fine: the second open still
    // checks that it is a real folder.
    if (::mkdirat(parent.fd, name.c_str(), 0777) != 0 && errno != EEXIST) return nullptr;
    // The new folder's name must outlive a power cut like the file that will be in it.
    if (::fsync(parent.fd) != 0) return nullptr;
    fd = ::openat(parent.fd, name.c_str(), FOLDER_FLAGS);
  }
  return fd < 0 ? nullptr : std::make_unique<OpenFile>(fd);
}
}  // namespace

PartialFile::~PartialFile() {
  if (placed_) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
}

bool PartialFile::append(std::string_view bytes) {
  // `write` may take only part of the bytes, so the loop goes on with the remainder.
  while (!bytes.empty()) {
    ssize_t n = ::write(file_.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool PartialFile::sync() { return ::fsync(file_.fd) == 0; }

ObjectFiles::ObjectFiles(const fs::path& root, const std::string& bucket)
    : objects_(root / bucket), partial_(root / PARTIAL_FOLDER) {
  std::error_code ec;
  fs::create_directories(objects_, ec);
  fs::create_directories(partial_, ec);
  // Everything found here is deleted, so this must run before uploads start under the same root.
  for (fs::directory_iterator it(partial_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

std::unique_ptr<PartialFile> ObjectFiles::create_partial() {
  fs::path path = partial_ / random_token(12);
  // O_EXCL makes a name already taken an error instead of letting two uploads share a file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<PartialFile>(new PartialFile(std::move(path), fd));
}

ObjectFiles::Placed ObjectFiles::place(PartialFile& file, const ObjectPath& path) {
  int root = ::open(objects_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return Placed::Failed;
  auto folder = std::make_unique<OpenFile>(root);
  // Campaign `c1` with key `maps/a.png` gives the folders `c1` and `maps` and the file name
  // `a.png`.
  std::vector<std::string> folders = {path.campaign};
  for (auto& part : split(path.key, '/')) folders.push_back(std::move(part));
  std::string name = folders.back();
  folders.pop_back();
  for (const auto& step : folders) {
    folder = enter_folder(*folder, step);
    if (!folder) return errno == ENOTDIR ? Placed::NameClash : Placed::Failed;
  }
  // A link standing at the object's name is replaced, not followed.
  if (::renameat(AT_FDCWD, file.path_.c_str(), folder->fd, name.c_str()) != 0)
    return errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST ? Placed::NameClash : Placed::Failed;
  // The file has left its partial path, so the destructor has nothing to remove, even when the
  // sync below fails.
  file.placed_ = true;
  return ::fsync(folder->fd) == 0 ? Placed::Ok : Placed::Failed;
}

}  // namespace tb
