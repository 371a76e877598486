#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "messages/message.hpp"
#include "storage/object_path.hpp"

namespace tb {

// An upload's bytes as they arrive, in a file of the partial folder; removed unless placed.
class PartialFile {
 public:
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile();
  // False on a write error.
  bool append(std::string_view bytes);
  // Puts the bytes on the disk; may take a while, so it is done before the core lock is taken.
  bool sync();

 private:
  friend class ObjectFiles;
  PartialFile(std::filesystem::path path, int fd) : path_(std::move(path)), file_(fd) {}

  std::filesystem::path path_;
  OpenFile file_;
  bool placed_ = false;
};

// The bucket's files: each object at <root>/<bucket>/<campaign>/<key>, uploads in progress in
// <root>/partial, outside the key space, so that no key names one of them. Folders on an object's way
// are walked one by one and never through a link, as reads refuse links too.
class ObjectFiles {
 public:
  // Makes the folders and empties the partial one of what uploads cut short by a stop left behind.
  ObjectFiles(const std::filesystem::path& root, const std::string& bucket);
  // nullptr when no file can be made.
  std::unique_ptr<PartialFile> create_partial();

  enum class Placed { Ok, NameClash, Failed };
  // Moves the file to the object's place, making the folders it lacks, and syncs every folder it
  // changed: once this answers Ok, the object survives a power cut. NameClash: a file stands where a
  // folder of the key would go, or a folder where the file would.
  Placed place(PartialFile& file, const ObjectPath& path);

 private:
  std::filesystem::path objects_;
  std::filesystem::path partial_;
};

}  // namespace tb
