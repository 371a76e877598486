#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "http/message.hpp"
#include "storage/multipart.hpp"
#include "util/api_error.hpp"

namespace tb {

// `<campaign id>/<key>` split and checked; nullopt for anything that could leave the bucket folder.
struct ObjectPath {
  std::string campaign;
  std::string key;
  std::string full() const { return campaign + "/" + key; }
};
std::optional<ObjectPath> parse_object_path(const std::string& decoded_path);

// Types served inline; everything else is served as a download.
bool inline_content_type(const std::string& content_type);

// An upload whose headers were accepted. Its body streams into a temporary file beside the target, outside
// the core lock; the file takes the target's place only once the database has committed, and is removed
// on any failure.
class Upload {
 public:
  Upload(const Upload&) = delete;
  Upload& operator=(const Upload&) = delete;
  ~Upload();
  // Appends body bytes; false once the body is refused, the reason in `error()`.
  bool write(std::string_view bytes);
  const std::optional<ApiError>& error() const { return error_; }

 private:
  friend class Bucket;
  Upload() = default;
  bool store(std::string_view bytes);

  Caller caller_;
  ObjectPath path_;
  bool gm_ = false;
  bool upsert_ = false;
  int64_t max_ = 0;
  std::filesystem::path temp_;
  std::filesystem::path target_;
  int fd_ = -1;
  bool placed_ = false;
  std::optional<MultipartReader> multipart_;
  std::string content_type_;
  std::string cache_seconds_;
  int64_t size_ = 0;
  std::optional<ApiError> error_;
};

// The public bucket `assets`: members upload into their campaign's folder, anyone reads.
class Bucket {
 public:
  // Removes what uploads cut short by a stop left behind.
  Bucket(Database& db, std::string root, int64_t upload_max);
  // Checks the key, the caller, the size and the type from the headers alone, before any body is read.
  std::unique_ptr<Upload> begin_upload(const Caller& caller, const std::string& path, const Request& head);
  // Call with the core lock held, once the whole body was written.
  Response finish_upload(Upload& upload);
  // The object (or the byte range asked) as an open file, read by the network layer outside the core lock.
  Response read(const std::string& path, const Request& request);
  static constexpr const char* NAME = "assets";

 private:
  // The existing object's (owner, id); throws when the caller may not replace it.
  std::optional<std::string> replaceable_id(const Upload& upload);

  Database& db_;
  std::string root_;
  int64_t upload_max_;
};

}  // namespace tb
