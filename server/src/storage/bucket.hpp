#pragma once
#include <optional>
#include <string>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "http/message.hpp"

namespace tb {

// `<campaign id>/<key>` split and checked; nullopt for anything that could leave the bucket folder.
struct ObjectPath {
  std::string campaign;
  std::string key;
  std::string full() const { return campaign + "/" + key; }
};
std::optional<ObjectPath> parse_object_path(const std::string& decoded_path);

struct UploadPart {
  std::string bytes;
  std::string content_type;
  std::string cache_seconds;
};
// Reads the file part and the cacheControl field of a multipart/form-data body.
std::optional<UploadPart> parse_multipart(const std::string& content_type, const std::string& body);
// Types served inline; everything else is served as a download.
bool inline_content_type(const std::string& content_type);

// The public bucket `assets`: members upload into their campaign's folder, anyone reads.
class Bucket {
 public:
  Bucket(Database& db, std::string root, int64_t upload_max) : db_(db), root_(std::move(root)), upload_max_(upload_max) {}
  Response upload(const Caller& caller, const std::string& path, const Request& request);
  Response read(const std::string& path, bool head);
  static constexpr const char* NAME = "assets";

 private:
  Database& db_;
  std::string root_;
  int64_t upload_max_;
};

}  // namespace tb
