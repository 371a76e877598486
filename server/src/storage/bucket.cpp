/*
 * Stores and serves the files of campaigns, keeping a row in objects for each file on disk. An
 * upload goes through begin_upload, then Upload::write for each piece of the body, then
 * finish_upload. The Upload carries the caller, the size limit and the first error between these
 * steps. Permissions and quotas are tested before the body is received and again inside the
 * transaction that records the row and puts the file in place. Reading finds the row, opens the
 * file and sets headers that limit what a browser will do with it.
 */
#include "storage/bucket.hpp"

#include <nlohmann/json.hpp>

#include "messages/ranges.hpp"
#include "messages/served_file.hpp"
#include "rules/membership.hpp"
#include "util/clock.hpp"
#include "util/random.hpp"
#include "util/text.hpp"

namespace tb {

namespace fs = std::filesystem;

namespace {
constexpr const char* DEFAULT_CACHE_SECONDS = "3600";
// A multipart body carries its parts' headers and delimiters beside the file's bytes.
constexpr int64_t MULTIPART_OVERHEAD_MAX = 64 * 1024;

// Ten digits at most, so the number always fits an int64_t and std::stoll cannot overflow. An
// empty string is refused.
bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "max-age=31536000" or "31536000" → "31536000"
std::string cache_seconds_of(std::string value) {
  // The 8 skips "max-age=" itself: "public, max-age=60, immutable" becomes "60, immutable", and
  // the cut at the first non-digit leaves "60".
  auto eq = value.find("max-age=");
  if (eq != std::string::npos) value = value.substr(eq + 8);
  value.erase(0, value.find_first_not_of(" \t\r\n"));
  auto end = value.find_first_not_of("0123456789");
  if (end != std::string::npos) value = value.substr(0, end);
  // Text without leading digits, such as "no-cache", is empty by now and gets the default, as does
  // a number of more than ten digits.
  return all_digits(value) ? value : DEFAULT_CACHE_SECONDS;
}

Response storage_json(int status, const nlohmann::json& body) { return Response::json(status, body.dump()); }

// The same answer for an anonymous caller, a non-member and a member replacing another's file, so
// it does not tell which case applied.
ApiError denied() { return ApiError(403, "Unauthorized", "new row violates row-level security policy"); }
ApiError too_large() { return ApiError(413, "Payload too large", "The object exceeded the maximum allowed size"); }
ApiError not_stored() { return ApiError(500, "InternalError", "Could not store the object"); }

// The page shows these messages to the uploader as they are.
std::string size_text(int64_t bytes) {
  constexpr int64_t KB = 1024, MB = 1024 * KB;
  // Whole units, rounded down: 1536 KB reads "1 Mo", and one byte under 1 MB reads "1023 Ko".
  return bytes >= MB ? std::to_string(bytes / MB) + " Mo" : std::to_string(bytes / KB) + " Ko";
}
ApiError campaign_full(int64_t quota) {
  return ApiError(413, "QuotaExceeded",
                  "la campagne a rempli son espace de stockage (" + size_text(quota) + " au plus)");
}
ApiError account_full(int64_t quota) {
  return ApiError(413, "QuotaExceeded", "ton espace de stockage est plein (" + size_text(quota) + " au plus)");
}
}  // namespace

// Decides which types a browser may show in place; parameters after ';' and letter case are
// ignored. text/html is not among them, so read() sends it as a download.
bool inline_content_type(const std::string& content_type) {
  auto t = to_lower(content_type.substr(0, content_type.find(';')));
  return starts_with(t, "image/") || starts_with(t, "audio/") || starts_with(t, "video/") ||
         t == "application/json" || t == "application/octet-stream";
}

bool Upload::store(std::string_view bytes) {
  // Counted before writing, so the piece that crosses the limit never reaches the file. With max_
  // at 100, pieces of 60 and 50 bytes fail on the second.
  size_ += static_cast<int64_t>(bytes.size());
  if (size_ > max_) {
    error_ = over_max_.value_or(too_large());
    return false;
  }
  if (file_->append(bytes)) return true;
  error_ = not_stored();
  return false;
}

bool Upload::write(std::string_view bytes) {
  // The first error is final: later pieces are refused, and finish_upload throws that error.
  if (error_) return false;
  if (!multipart_) return store(bytes);
  if (multipart_->feed(bytes, [this](std::string_view data) { return store(data); })) return true;
  // feed also fails when store() refused the data, and then error_ already holds the real reason;
  // only an unset error_ means the body itself is malformed.
  if (!error_) error_ = ApiError(400, "InvalidRequest", "Malformed multipart body");
  return false;
}

// Can be called more than once: a successful flush is remembered and not repeated, and after an
// error it does nothing but return false.
bool Upload::sync() {
  if (!error_ && !synced_ && !file_->sync()) error_ = not_stored();
  synced_ = !error_;
  return synced_;
}

Bucket::Bucket(Database& db, const std::string& root, StorageLimits limits)
    : db_(db), root_(root), files_(root, NAME), limits_(limits) {}

// Returns the object already at this path, or nothing when the path is free. Replacing needs the
// upsert flag, and then the caller must be its owner or the campaign's game master. The uid is
// dereferenced, so begin_upload must have refused anonymous callers first.
std::optional<Bucket::Existing> Bucket::replaceable(const Upload& upload) {
  auto existing = db_.prepare("SELECT owner, id, size FROM objects WHERE path = :p");
  existing->bind(":p", upload.path_.full());
  if (!existing->step()) return std::nullopt;
  if (!upload.upsert_) throw ApiError(409, "Duplicate", "The resource already exists");
  if (existing->text(0) != *upload.caller_.uid && !upload.gm_) throw denied();
  return Existing{existing->text(1), existing->text(0), existing->integer(2)};
}

// Sets max_ to the smallest of the upload limit, the campaign's room and the account's room, with
// over_max_ as the matching message. Called again in finish_upload, it overwrites both.
void Bucket::limit(Upload& upload, const std::optional<Existing>& replaced) {
  int64_t replaced_size = replaced ? replaced->size : 0;
  // A replaced object stays its first uploader's, and so does its weight.
  std::string owner = replaced ? replaced->owner : *upload.caller_.uid;
  // A campaign's keys sort between `<id>/` and `<id>0`, '0' coming right after '/'.
  auto campaign = db_.prepare("SELECT coalesce(sum(size), 0) FROM objects WHERE path > :from AND path < :to");
  campaign->bind(":from", upload.path_.campaign + "/").bind(":to", upload.path_.campaign + "0");
  // An aggregate without GROUP BY always gives one row, so the result of step() needs no test.
  campaign->step();
  auto account = db_.prepare("SELECT coalesce(sum(size), 0) FROM objects WHERE owner = :o");
  account->bind(":o", owner);
  account->step();
  upload.max_ = limits_.upload_max;
  upload.over_max_ = too_large();
  // The replaced object's size is given back first: with a quota of 100, 90 in use and 30 being
  // replaced, the room is 100 - (90 - 30) = 40. It can be negative when the quota is already
  // exceeded, and then even an empty upload fails in finish_upload.
  int64_t campaign_room = limits_.campaign_quota - (campaign->integer(0) - replaced_size);
  if (campaign_room < upload.max_) {
    upload.max_ = campaign_room;
    upload.over_max_ = campaign_full(limits_.campaign_quota);
  }
  // Measured on the account that will own the object, which is not the caller's when a game master
  // replaces a player's file.
  int64_t account_room = limits_.account_quota - (account->integer(0) - replaced_size);
  if (account_room < upload.max_) {
    upload.max_ = account_room;
    upload.over_max_ = account_full(limits_.account_quota);
  }
}

// Does every check that the request's head allows, in order: path, sign-in, membership, type,
// existing object, size. The Upload it returns is ready for write().
std::unique_ptr<Upload> Bucket::begin_upload(const Caller& caller, const std::string& path, const Request& head) {
  auto p = parse_object_path(path);
  if (!p) throw ApiError(400, "InvalidKey", "Invalid key: " + path);
  if (!caller.signed_in()) throw denied();
  auto role = member_role(db_, p->campaign, caller.uid);
  if (!role) throw denied();

  std::unique_ptr<Upload> upload(new Upload());
  upload->caller_ = caller;
  upload->path_ = *p;
  upload->gm_ = *role == Role::Gm;
  upload->upsert_ = to_lower(head.header("x-upsert")) == "true";
  std::string type = head.header("content-type");
  // In a multipart body the file's type and cache time come from inside the body, so finish_upload
  // fills them in once it has been read.
  if (starts_with(to_lower(type), "multipart/form-data")) {
    upload->multipart_ = MultipartReader::for_content_type(type);
    if (!upload->multipart_) throw ApiError(400, "InvalidRequest", "Malformed multipart body");
  } else {
    upload->content_type_ = type.empty() ? "application/octet-stream" : type;
    if (!valid_media_type(upload->content_type_)) throw ApiError(400, "InvalidRequest", "Invalid content type");
    upload->cache_seconds_ = cache_seconds_of(head.header("cache-control"));
  }
  // Refused now rather than after the whole body has arrived; checked again when committing.
  limit(*upload, replaceable(*upload));
  std::string length = head.header("content-length");
  int64_t overhead = upload->multipart_ ? MULTIPART_OVERHEAD_MAX : 0;
  // Only an early refusal for a declared length: a missing or unreadable one passes, since store()
  // counts the bytes that really arrive. Multipart gets a margin because its length includes more
  // than the file.
  if (!length.empty() && length.size() < 19 && all_digits(length) && std::stoll(length) > upload->max_ + overhead)
    throw *upload->over_max_;
  // Created last, so a request refused above leaves no partial file behind.
  upload->file_ = files_.create_partial();
  if (!upload->file_) throw not_stored();
  return upload;
}

Response Bucket::finish_upload(Upload& upload) {
  if (upload.error_) throw *upload.error_;
  if (upload.multipart_) {
    // A body cut off before its closing delimiter is refused here, even if each piece was
    // accepted.
    if (!upload.multipart_->complete()) throw ApiError(400, "InvalidRequest", "Malformed multipart body");
    upload.content_type_ = upload.multipart_->file_type();
    upload.cache_seconds_ = cache_seconds_of(upload.multipart_->cache_control());
  }
  // Flushed before the transaction opens, so the wait for the disk falls outside it and a failed
  // flush touches no row.
  if (!upload.sync()) throw *upload.error_;

  Transaction tx(db_);
  // Looked up again because another upload may have created or replaced the object while this body
  // was arriving.
  auto existing = replaceable(upload);
  // Uploads that ran side by side were each measured alone: the quotas are checked again on the real size.
  limit(upload, existing);
  if (upload.size_ > upload.max_) throw *upload.over_max_;
  // On a path conflict the statement below leaves id and owner as they are, so a replaced object
  // keeps both, and the answer must give the existing id.
  std::string id = existing ? existing->id : random_uuid();
  auto up = db_.prepare(
      "INSERT INTO objects (path, id, owner, content_type, cache_control, size, updated_at) "
      "VALUES (:p, :id, :o, :t, :c, :s, :u) ON CONFLICT (path) DO UPDATE SET content_type = excluded.content_type, "
      "cache_control = excluded.cache_control, size = excluded.size, updated_at = excluded.updated_at");
  up->bind(":p", upload.path_.full()).bind(":id", id).bind(":o", upload.caller_.uid).bind(":t", upload.content_type_);
  up->bind(":c", upload.cache_seconds_).bind(":s", upload.size_).bind(":u", iso_now());
  up->step();
  // The row is committed only once its file is in place: on a failure here it is rolled back.
  switch (files_.place(*upload.file_, upload.path_)) {
    case ObjectFiles::Placed::Ok:
      break;
    case ObjectFiles::Placed::NameClash:
      throw ApiError(400, "InvalidKey", "Invalid key: an object and a folder cannot share a name: " + upload.path_.key);
    case ObjectFiles::Placed::Failed:
      throw not_stored();
  }
  tx.commit();
  return storage_json(200, {{"Id", id}, {"Key", std::string(NAME) + "/" + upload.path_.full()}});
}

// An invalid path, a missing row and a missing file all give the same 404.
Response Bucket::read(const std::string& path, const Request& request) {
  auto p = parse_object_path(path);
  auto not_found = [] { return ApiError(404, "not_found", "Object not found"); };
  if (!p) throw not_found();
  auto st = db_.prepare("SELECT content_type, cache_control FROM objects WHERE path = :p");
  st->bind(":p", p->full());
  if (!st->step()) throw not_found();
  std::string type = st->text(0), cache = st->text(1);
  auto file = open_inside(fs::path(root_) / NAME, p->full());
  if (!file) throw not_found();
  Response r;
  r.file = file->file;
  r.length = file->size;
  // A type stored before part headers were checked may hold anything: it is not sent back.
  if (valid_media_type(type) && inline_content_type(type)) {
    r.headers.emplace_back("Content-Type", type);
  } else {
    r.headers.emplace_back("Content-Type", "application/octet-stream");
    r.headers.emplace_back("Content-Disposition", "attachment");
  }
  r.headers.emplace_back("Cache-Control", "max-age=" + cache);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Uploaded files (an SVG, say) must never run script in our origin when opened directly.
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
  // Replacing an object renames a new file into place, so its size and time identify the version.
  std::string etag = "\"" + std::to_string(file->size) + "-" + std::to_string(file->mtime_ns) + "\"";
  // Set before apply_range, which takes the complete response and the tag to answer a request for
  // part of the file.
  r.headers.emplace_back("ETag", etag);
  apply_range(request, r, etag);
  return r;
}

}  // namespace tb
