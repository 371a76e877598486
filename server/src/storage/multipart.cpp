/*
 * Reads a multipart body in whatever chunks it arrives and passes the file part's bytes to a sink.
 * Each chunk is appended to `pending_`, a state machine consumes what it can already decide on,
 * and the undecided tail waits for the next call. After a delimiter comes either the end of the
 * body or a part's headers, and those headers decide whether the data behind them goes to the
 * sink, into the cache field or nowhere. A failure is final: later calls keep answering false.
 */
#include "storage/multipart.hpp"

#include <cctype>

#include "util/text.hpp"

namespace tb {

namespace {
constexpr size_t HEAD_MAX_BYTES = 16 * 1024;
constexpr size_t FIELD_MAX_BYTES = 256;
constexpr size_t MEDIA_TYPE_MAX_BYTES = 255;

bool token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

size_t skip_token(std::string_view s, size_t i) {
  while (i < s.size() && token_char(s[i])) ++i;
  return i;
}

size_t skip_spaces(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

std::string trim(std::string_view s) {
  size_t a = skip_spaces(s, 0), b = s.size();
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// A parameter of a header value, `name=value` or `name="value"`; nullopt when absent.
std::optional<std::string> param(const std::string& header, const std::string& name) {
  // The search runs on a lower-cased copy, so `name` must be given in lower case. The value is cut
  // from the original at the same offset and keeps its case, which a boundary depends on.
  auto lower = to_lower(header);
  for (size_t pos = lower.find(name + "="); pos != std::string::npos; pos = lower.find(name + "=", pos + 1)) {
    // A whole parameter name only: `filename=` is not `name=`.
    if (pos > 0 && lower[pos - 1] != ';' && lower[pos - 1] != ' ' && lower[pos - 1] != '\t') continue;
    std::string value = header.substr(pos + name.size() + 1);
    if (!value.empty() && value[0] == '"') {
      auto end = value.find('"', 1);
      return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return trim(value.substr(0, value.find(';')));
  }
  return std::nullopt;
}
}  // namespace

bool valid_media_type(std::string_view s) {
  if (s.empty() || s.size() > MEDIA_TYPE_MAX_BYTES) return false;
  size_t i = skip_token(s, 0);
  if (i == 0 || i >= s.size() || s[i] != '/') return false;
  size_t j = skip_token(s, i + 1);
  if (j == i + 1) return false;
  // Each round takes one parameter. In `text/plain; charset=utf-8` the name ends at the `=` at 19,
  // the value runs to 25, the end of the text, and the next round answers true. A `;` with no
  // parameter after it is refused.
  while (true) {
    j = skip_spaces(s, j);
    if (j == s.size()) return true;
    if (s[j] != ';') return false;
    j = skip_spaces(s, j + 1);
    size_t k = skip_token(s, j);
    if (k == j || k >= s.size() || s[k] != '=') return false;
    j = k + 1;
    if (j < s.size() && s[j] == '"') {
      // With backslashes refused there are no escaped quotes, so the next quote closes the value.
      for (++j; j < s.size() && s[j] != '"'; ++j)
        if (static_cast<unsigned char>(s[j]) < 0x20 || s[j] == 0x7f || s[j] == '\\') return false;
      if (j == s.size()) return false;
      ++j;
    } else {
      k = skip_token(s, j);
      if (k == j) return false;
      j = k;
    }
  }
}

std::optional<MultipartReader> MultipartReader::for_content_type(const std::string& content_type) {
  auto boundary = param(content_type, "boundary");
  // RFC 2046 caps a boundary at 70 characters, which also bounds the tail `feed` holds back
  // between calls.
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  return MultipartReader(*boundary);
}

bool MultipartReader::start_part(const std::string& head) {
  std::string disposition, type;
  size_t pos = 0;
  while (pos <= head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string_view line(head.data() + pos, end - pos);
    // The last line has no CRLF, so `end` is the head's size and this step moves `pos` past it,
    // ending the loop.
    pos = end + 2;
    if (line.empty()) continue;
    auto colon = line.find(':');
    // A bare CR or LF inside a line would let a value carry a second header.
    if (colon == std::string_view::npos || line.find_first_of("\r\n") != std::string_view::npos) return false;
    std::string name = to_lower(trim(line.substr(0, colon)));
    std::string value = trim(line.substr(colon + 1));
    if (name == "content-disposition") disposition = value;
    if (name == "content-type") type = value;
  }
  if (!starts_with(to_lower(disposition), "form-data")) return false;
  // The presence of `filename` alone makes a part the file, even one named `cacheControl`.
  in_file_ = param(disposition, "filename").has_value();
  in_cache_field_ = !in_file_ && param(disposition, "name") == "cacheControl";
  if (!in_file_) return true;
  // A second file would run into the first one in the sink, so the whole body is refused.
  if (file_seen_) return false;
  if (type.empty()) type = "application/octet-stream";
  if (!valid_media_type(type)) return false;
  file_seen_ = true;
  file_type_ = type;
  return true;
}

bool MultipartReader::feed(std::string_view bytes, const Sink& file_sink) {
  if (state_ == State::Failed) return false;
  if (state_ == State::Done) return true;  // the epilogue is ignored
  pending_.append(bytes);
  size_t at = 0;
  // The sink gets a view into `pending_`, valid only during the call. Field bytes beyond the limit
  // are dropped without failing the upload.
  auto deliver = [&](std::string_view data) {
    if (data.empty()) return true;
    if (in_file_) return file_sink(data);
    if (in_cache_field_ && cache_control_.size() < FIELD_MAX_BYTES)
      cache_control_.append(data.substr(0, FIELD_MAX_BYTES - cache_control_.size()));
    return true;
  };
  while (true) {
    if (state_ == State::Preamble || state_ == State::Data) {
      size_t found = pending_.find(delimiter_, at);
      if (found == std::string::npos) {
        // Keep what could be the start of a delimiter split across two reads.
        size_t keep = std::min(pending_.size() - at, delimiter_.size() - 1);
        // For the boundary `b` the delimiter is 5 bytes long, so up to 4 bytes stay behind and the
        // rest is certain to be data.
        size_t ready = pending_.size() - keep;
        if (state_ == State::Data && !deliver(std::string_view(pending_).substr(at, ready - at))) return fail();
        at = ready;
        break;
      }
      if (state_ == State::Data && !deliver(std::string_view(pending_).substr(at, found - at))) return fail();
      at = found + delimiter_.size();
      in_file_ = in_cache_field_ = false;
      state_ = State::AfterDelimiter;
    } else if (state_ == State::AfterDelimiter) {
      // Two bytes tell the closing `--` from the CRLF before headers, so a single one has to wait.
      if (pending_.size() - at < 2) break;
      if (pending_.compare(at, 2, "--") == 0) {
        state_ = State::Done;
        pending_.clear();
        return true;
      }
      if (pending_.compare(at, 2, "\r\n") != 0) return fail();
      at += 2;
      state_ = State::Headers;
    } else if (state_ == State::Headers) {
      size_t end = pending_.find("\r\n\r\n", at);
      if (end == std::string::npos) {
        // Caps what an unfinished head can pile up in memory; the check below covers a head that
        // arrives complete.
        if (pending_.size() - at > HEAD_MAX_BYTES) return fail();
        break;
      }
      if (end - at > HEAD_MAX_BYTES || !start_part(pending_.substr(at, end - at))) return fail();
      at = end + 4;
      state_ = State::Data;
    } else {
      break;
    }
  }
  // `at` only marks progress inside the loop, so the consumed bytes are erased once per call.
  pending_.erase(0, at);
  return true;
}

}  // namespace tb
