/*
 * Writes update files through a uniquely named temporary file and reports failure as a Failure
 * value. Both writers follow one path: create the file, write every byte, set its mode, close it,
 * and unlink it if a step failed. The replacement path also syncs the data before its rename, so
 * the program's name is not moved to bytes still on their way to the disk.
 */
#include "update/program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tessarine {
namespace {

constexpr std::string_view REPLACEMENT_SUFFIX = ".update-XXXXXX";

// One write may take only part of the bytes, so the loop drops what was written and goes on. Empty
// input succeeds without a write.
bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t step = write(fd, bytes.data(), bytes.size());
    if (step <= 0) return false;
    bytes.remove_prefix(std::size_t(step));
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> writeTemporary(const std::filesystem::path& folder, std::string_view ending,
                                             std::string_view bytes) {
  std::string pattern = (folder / "tessarine-box-update-XXXXXX").string() + std::string(ending);
  // mkstemps needs the ending's length to find the six X characters in front of it.
  int fd = mkstemps(pattern.data(), int(ending.size()));
  if (fd < 0) return Failure{"cannot create the installer's temporary file"};
  // The temporary file starts without execute permission; the owner needs it to start the
  // installer.
  bool complete = writeWhole(fd, bytes) && fchmod(fd, S_IRWXU) == 0;
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  if (close(fd) != 0 || !complete) {
    unlink(pattern.c_str());
    return Failure{"cannot write the installer"};
  }
  return std::filesystem::path(pattern);
}

Result<std::monostate> replaceExecutable(const std::filesystem::path& executable, std::string_view image) {
  struct stat current {};
  if (stat(executable.c_str(), &current) != 0 || !S_ISREG(current.st_mode)) {
    return Failure{"the program file is not where it was started from"};
  }
  // Hidden, and in the same folder: a rename is atomic only within one file system.
  std::filesystem::path folder = executable.parent_path();
  std::string pattern = (folder / ("." + executable.filename().string())).string() + std::string(REPLACEMENT_SUFFIX);
  int fd = mkstemp(pattern.data());
  if (fd < 0) return Failure{"cannot write beside the program"};
  // The mask drops the file type bits: a mode of 0100755 becomes 0755.
  bool complete = writeWhole(fd, image) && fchmod(fd, current.st_mode & 07777) == 0 && fsync(fd) == 0;
  if (close(fd) != 0 || !complete || std::rename(pattern.c_str(), executable.c_str()) != 0) {
    unlink(pattern.c_str());
    return Failure{"cannot write the new program"};
  }
  // The rename itself reaches the disk with the folder; the swap has happened either way.
  if (int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY); folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return std::monostate{};
}

}  // namespace tessarine
