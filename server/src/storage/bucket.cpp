#include "storage/bucket.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "http/ranges.hpp"
#include "http/served_file.hpp"
#include "rules/membership.hpp"
#include "util/clock.hpp"
#include "util/random.hpp"
#include "util/text.hpp"

namespace tb {

namespace fs = std::filesystem;

namespace {
constexpr const char* DEFAULT_CACHE_SECONDS = "3600";
const std::string TEMP_PREFIX = ".upload-";

bool key_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '.' || c == '-';
}

bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "max-age=31536000" or "31536000" → "31536000"
std::string cache_seconds_of(std::string value) {
  auto eq = value.find("max-age=");
  if (eq != std::string::npos) value = value.substr(eq + 8);
  value.erase(0, value.find_first_not_of(" \t\r\n"));
  auto end = value.find_first_not_of("0123456789");
  if (end != std::string::npos) value = value.substr(0, end);
  return all_digits(value) ? value : DEFAULT_CACHE_SECONDS;
}

Response storage_json(int status, const nlohmann::json& body) { return Response::json(status, body.dump()); }

ApiError denied() { return ApiError(403, "Unauthorized", "new row violates row-level security policy"); }
ApiError too_large() { return ApiError(413, "Payload too large", "The object exceeded the maximum allowed size"); }
ApiError not_stored() { return ApiError(500, "InternalError", "Could not store the object"); }
}  // namespace

std::optional<ObjectPath> parse_object_path(const std::string& decoded_path) {
  auto slash = decoded_path.find('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  ObjectPath p{decoded_path.substr(0, slash), decoded_path.substr(slash + 1)};
  for (char c : p.campaign)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
  if (p.key.empty()) return std::nullopt;
  for (const auto& segment : split(p.key, '/')) {
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (char c : segment)
      if (!key_char(c)) return std::nullopt;
    if (segment.find("..") != std::string::npos) return std::nullopt;
  }
  return p;
}

bool inline_content_type(const std::string& content_type) {
  auto t = to_lower(content_type.substr(0, content_type.find(';')));
  return starts_with(t, "image/") || starts_with(t, "audio/") || starts_with(t, "video/") ||
         t == "application/json" || t == "application/octet-stream";
}

Upload::~Upload() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_ && !temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

bool Upload::store(std::string_view bytes) {
  size_ += static_cast<int64_t>(bytes.size());
  if (size_ > max_) {
    error_ = too_large();
    return false;
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = not_stored();
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Upload::write(std::string_view bytes) {
  if (error_) return false;
  if (!multipart_) return store(bytes);
  if (multipart_->feed(bytes, [this](std::string_view data) { return store(data); })) return true;
  if (!error_) error_ = ApiError(400, "InvalidRequest", "Malformed multipart body");
  return false;
}

Bucket::Bucket(Database& db, std::string root, int64_t upload_max)
    : db_(db), root_(std::move(root)), upload_max_(upload_max) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(fs::path(root_) / NAME, ec), end; !ec && it != end; it.increment(ec))
    if (starts_with(it->path().filename().string(), TEMP_PREFIX)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
}

std::optional<std::string> Bucket::replaceable_id(const Upload& upload) {
  auto existing = db_.prepare("SELECT owner, id FROM objects WHERE path = :p");
  existing->bind(":p", upload.path_.full());
  if (!existing->step()) return std::nullopt;
  if (!upload.upsert_) throw ApiError(409, "Duplicate", "The resource already exists");
  if (existing->text(0) != *upload.caller_.uid && !upload.gm_) throw denied();
  return existing->text(1);
}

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
  upload->max_ = upload_max_;
  std::string length = head.header("content-length");
  if (!length.empty() && length.size() < 19 && all_digits(length) && std::stoll(length) > upload_max_ + 64 * 1024)
    throw too_large();
  std::string type = head.header("content-type");
  if (starts_with(to_lower(type), "multipart/form-data")) {
    upload->multipart_ = MultipartReader::for_content_type(type);
    if (!upload->multipart_) throw ApiError(400, "InvalidRequest", "Malformed multipart body");
  } else {
    upload->content_type_ = type.empty() ? "application/octet-stream" : type;
    if (!valid_media_type(upload->content_type_)) throw ApiError(400, "InvalidRequest", "Invalid content type");
    upload->cache_seconds_ = cache_seconds_of(head.header("cache-control"));
  }
  // Refused now rather than after the whole body has arrived; checked again when committing.
  replaceable_id(*upload);

  upload->target_ = fs::path(root_) / NAME / p->campaign / p->key;
  std::error_code ec;
  fs::create_directories(upload->target_.parent_path(), ec);
  // Beside the target, so that the final rename is atomic: a reader never sees half a file.
  upload->temp_ = upload->target_.parent_path() / (TEMP_PREFIX + random_token(8));
  upload->fd_ = ::open(upload->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (upload->fd_ < 0) {
    upload->temp_.clear();
    throw not_stored();
  }
  return upload;
}

Response Bucket::finish_upload(Upload& upload) {
  if (upload.error_) throw *upload.error_;
  if (upload.multipart_) {
    if (!upload.multipart_->complete()) throw ApiError(400, "InvalidRequest", "Malformed multipart body");
    upload.content_type_ = upload.multipart_->file_type();
    upload.cache_seconds_ = cache_seconds_of(upload.multipart_->cache_control());
  }
  if (::close(upload.fd_) != 0) {
    upload.fd_ = -1;
    throw not_stored();
  }
  upload.fd_ = -1;

  Transaction tx(db_);
  std::string id = replaceable_id(upload).value_or(random_uuid());
  auto up = db_.prepare(
      "INSERT INTO objects (path, id, owner, content_type, cache_control, size, updated_at) "
      "VALUES (:p, :id, :o, :t, :c, :s, :u) ON CONFLICT (path) DO UPDATE SET content_type = excluded.content_type, "
      "cache_control = excluded.cache_control, size = excluded.size, updated_at = excluded.updated_at");
  up->bind(":p", upload.path_.full()).bind(":id", id).bind(":o", upload.caller_.uid).bind(":t", upload.content_type_);
  up->bind(":c", upload.cache_seconds_).bind(":s", upload.size_).bind(":u", iso_now());
  up->step();
  tx.commit();
  // Only a committed row gets its file: a failed commit leaves the previous object whole.
  std::error_code ec;
  fs::rename(upload.temp_, upload.target_, ec);
  if (ec) throw not_stored();
  upload.placed_ = true;
  return storage_json(200, {{"Id", id}, {"Key", std::string(NAME) + "/" + upload.path_.full()}});
}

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
  r.headers.emplace_back("ETag", etag);
  apply_range(request, r, etag);
  return r;
}

}  // namespace tb
