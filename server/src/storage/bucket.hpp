#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "messages/message.hpp"
#include "storage/multipart.hpp"
#include "storage/object_files.hpp"
#include "storage/object_path.hpp"
#include "util/api_error.hpp"

namespace tb {

// Types served inline; everything else is served as a download.
bool inline_content_type(const std::string& content_type);

// An upload whose headers were accepted. Its body streams into a partial file outside the core lock; the
// file takes the object's place when the row is written, and the row is committed only once the file is
// there. On any failure the partial file is removed and no row is left.
class Upload {
 public:
  Upload(const Upload&) = delete;
  Upload& operator=(const Upload&) = delete;
  // Appends body bytes; false once the body is refused, the reason in `error()`.
  bool write(std::string_view bytes);
  // Puts the whole body on the disk once it is in: called before the core lock is taken, so that the
  // lock is not held while the disk catches up. False (the reason in `error()`) when it cannot.
  bool sync();
  const std::optional<ApiError>& error() const { return error_; }

 private:
  friend class Bucket;
  Upload() = default;
  bool store(std::string_view bytes);

  Caller caller_;
  ObjectPath path_;
  bool gm_ = false;
  bool upsert_ = false;
  // The most bytes the object may hold (the size cap, or what the quotas leave), and the refusal beyond.
  int64_t max_ = 0;
  std::optional<ApiError> over_max_;
  std::unique_ptr<PartialFile> file_;
  bool synced_ = false;
  std::optional<MultipartReader> multipart_;
  std::string content_type_;
  std::string cache_seconds_;
  int64_t size_ = 0;
  std::optional<ApiError> error_;
};

struct StorageLimits {
  int64_t upload_max;      // bytes of one object
  int64_t campaign_quota;  // bytes of all the objects of one campaign
  int64_t account_quota;   // bytes of all the objects one account uploaded, whatever the campaign
};

// The public bucket `assets`: members upload into their campaign's folder, anyone reads.
class Bucket {
 public:
  Bucket(Database& db, const std::string& root, StorageLimits limits);
  // Checks the key, the caller, the size and the type from the headers alone, before any body is read.
  std::unique_ptr<Upload> begin_upload(const Caller& caller, const std::string& path, const Request& head);
  // Call with the core lock held, once the whole body was written.
  Response finish_upload(Upload& upload);
  // The object (or the byte range asked) as an open file, read by the network layer outside the core lock.
  Response read(const std::string& path, const Request& request);
  static constexpr const char* NAME = "assets";

 private:
  struct Existing {
    std::string id;
    std::string owner;
    int64_t size;
  };
  // The object the upload would replace; throws when the caller may not replace it.
  std::optional<Existing> replaceable(const Upload& upload);
  // Sets the most bytes the upload may hold: what the size cap and both quotas leave it.
  void limit(Upload& upload, const std::optional<Existing>& replaced);

  Database& db_;
  std::string root_;
  ObjectFiles files_;
  StorageLimits limits_;
};

}  // namespace tb
