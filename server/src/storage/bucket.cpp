#include "storage/bucket.hpp"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/random.hpp"
#include "util/text.hpp"

namespace tb {

namespace {
constexpr const char* DEFAULT_CACHE_SECONDS = "3600";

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
  auto end = value.find_first_not_of("0123456789");
  if (end != std::string::npos) value = value.substr(0, end);
  return all_digits(value) ? value : DEFAULT_CACHE_SECONDS;
}

std::string header_param(const std::string& header, const std::string& name) {
  auto lower = to_lower(header);
  auto pos = lower.find(name + "=");
  if (pos == std::string::npos) return {};
  std::string value = header.substr(pos + name.size() + 1);
  if (!value.empty() && value[0] == '"') {
    auto end = value.find('"', 1);
    return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  auto end = value.find(';');
  return value.substr(0, end);
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

Response storage_json(int status, const nlohmann::json& body) { return Response::json(status, body.dump()); }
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

std::optional<UploadPart> parse_multipart(const std::string& content_type, const std::string& body) {
  std::string boundary = header_param(content_type, "boundary");
  if (boundary.empty()) return std::nullopt;
  const std::string delim = "--" + boundary;
  std::optional<UploadPart> file;
  std::string cache = DEFAULT_CACHE_SECONDS;
  size_t pos = body.find(delim);
  while (pos != std::string::npos) {
    pos += delim.size();
    if (body.compare(pos, 2, "--") == 0) break;
    if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
    pos += 2;
    size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) return std::nullopt;
    std::string head = body.substr(pos, head_end - pos);
    size_t data_start = head_end + 4;
    size_t next = body.find("\r\n" + delim, data_start);
    if (next == std::string::npos) return std::nullopt;
    std::string data = body.substr(data_start, next - data_start);
    std::string disposition, part_type;
    for (const auto& line : split(head, '\n')) {
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      auto name = to_lower(trim(line.substr(0, colon)));
      auto value = trim(line.substr(colon + 1));
      if (name == "content-disposition") disposition = value;
      if (name == "content-type") part_type = value;
    }
    if (disposition.find("filename=") != std::string::npos) {
      file = UploadPart{std::move(data), part_type.empty() ? "application/octet-stream" : part_type, ""};
    } else if (header_param(disposition, "name") == "cacheControl") {
      cache = cache_seconds_of(trim(data));
    }
    pos = next + 2;
  }
  if (file) file->cache_seconds = cache;
  return file;
}

bool inline_content_type(const std::string& content_type) {
  auto t = to_lower(content_type.substr(0, content_type.find(';')));
  return starts_with(t, "image/") || starts_with(t, "audio/") || starts_with(t, "video/") ||
         t == "application/json" || t == "application/octet-stream";
}

Response Bucket::upload(const Caller& caller, const std::string& path, const Request& request) {
  auto p = parse_object_path(path);
  if (!p) throw ApiError(400, "InvalidKey", "Invalid key: " + path);
  if (!caller.signed_in()) throw ApiError(403, "Unauthorized", "new row violates row-level security policy");
  auto member = db_.prepare("SELECT role FROM members WHERE campaign = :c AND user_id = :u");
  member->bind(":c", p->campaign).bind(":u", caller.uid);
  if (!member->step()) throw ApiError(403, "Unauthorized", "new row violates row-level security policy");
  bool gm = member->text(0) == "gm";
  if (static_cast<int64_t>(request.body.size()) > upload_max_)
    throw ApiError(413, "Payload too large", "The object exceeded the maximum allowed size");

  UploadPart part;
  std::string type = request.header("content-type");
  if (starts_with(to_lower(type), "multipart/form-data")) {
    auto parsed = parse_multipart(type, request.body);
    if (!parsed) throw ApiError(400, "InvalidRequest", "Malformed multipart body");
    part = std::move(*parsed);
  } else {
    part = UploadPart{request.body, type.empty() ? "application/octet-stream" : type,
                      cache_seconds_of(request.header("cache-control"))};
  }
  bool upsert = to_lower(request.header("x-upsert")) == "true";

  Transaction tx(db_);
  auto existing = db_.prepare("SELECT owner, id FROM objects WHERE path = :p");
  existing->bind(":p", p->full());
  std::string id = random_uuid();
  if (existing->step()) {
    if (!upsert) throw ApiError(409, "Duplicate", "The resource already exists");
    if (existing->text(0) != *caller.uid && !gm)
      throw ApiError(403, "Unauthorized", "new row violates row-level security policy");
    id = existing->text(1);
  }
  // Write beside the target, then rename: a reader never sees half a file.
  namespace fs = std::filesystem;
  fs::path target = fs::path(root_) / NAME / p->campaign / p->key;
  fs::create_directories(target.parent_path());
  fs::path temp = target.parent_path() / (".upload-" + random_token(8));
  {
    std::ofstream out(temp, std::ios::binary);
    out.write(part.bytes.data(), static_cast<std::streamsize>(part.bytes.size()));
    if (!out) throw ApiError(500, "InternalError", "Could not store the object");
  }
  auto up = db_.prepare(
      "INSERT INTO objects (path, id, owner, content_type, cache_control, size, updated_at) "
      "VALUES (:p, :id, :o, :t, :c, :s, :u) ON CONFLICT (path) DO UPDATE SET content_type = excluded.content_type, "
      "cache_control = excluded.cache_control, size = excluded.size, updated_at = excluded.updated_at");
  up->bind(":p", p->full()).bind(":id", id).bind(":o", caller.uid).bind(":t", part.content_type);
  up->bind(":c", part.cache_seconds).bind(":s", static_cast<int64_t>(part.bytes.size())).bind(":u", iso_now());
  up->step();
  fs::rename(temp, target);
  tx.commit();
  return storage_json(200, {{"Id", id}, {"Key", std::string(NAME) + "/" + p->full()}});
}

Response Bucket::read(const std::string& path, bool head) {
  auto p = parse_object_path(path);
  auto not_found = [] { return ApiError(404, "not_found", "Object not found"); };
  if (!p) throw not_found();
  auto st = db_.prepare("SELECT content_type, cache_control FROM objects WHERE path = :p");
  st->bind(":p", p->full());
  if (!st->step()) throw not_found();
  std::string type = st->text(0), cache = st->text(1);
  std::ifstream in(std::filesystem::path(root_) / NAME / p->campaign / p->key, std::ios::binary);
  if (!in) throw not_found();
  Response r;
  if (!head) {
    std::stringstream ss;
    ss << in.rdbuf();
    r.body = ss.str();
  }
  if (inline_content_type(type)) {
    r.headers.emplace_back("Content-Type", type);
  } else {
    r.headers.emplace_back("Content-Type", "application/octet-stream");
    r.headers.emplace_back("Content-Disposition", "attachment");
  }
  r.headers.emplace_back("Cache-Control", "max-age=" + cache);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Uploaded files (an SVG, say) must never run script in our origin when opened directly.
  r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
  return r;
}

}  // namespace tb
