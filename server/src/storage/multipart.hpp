#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// A multipart/form-data upload read as it arrives, so that the file never sits whole in memory: the file
// part's bytes go to a sink, the `cacheControl` field is kept. One file part at most.
class MultipartReader {
 public:
  using Sink = std::function<bool(std::string_view)>;
  // nullopt when the content type names no boundary.
  static std::optional<MultipartReader> for_content_type(const std::string& content_type);
  // False on a malformed body, or when the sink refused bytes.
  bool feed(std::string_view bytes, const Sink& file_sink);
  // The closing delimiter was read and a file part was among the parts.
  bool complete() const { return state_ == State::Done && file_seen_; }
  const std::string& file_type() const { return file_type_; }
  // The `cacheControl` field as sent, empty when absent.
  const std::string& cache_control() const { return cache_control_; }

 private:
  enum class State { Preamble, AfterDelimiter, Headers, Data, Done, Failed };
  explicit MultipartReader(std::string boundary) : delimiter_("\r\n--" + boundary) {}
  bool start_part(const std::string& head);
  bool fail() {
    state_ = State::Failed;
    return false;
  }

  std::string delimiter_;
  // The body is read as if preceded by CRLF, so that the first delimiter looks like every other one.
  std::string pending_ = "\r\n";
  State state_ = State::Preamble;
  bool in_file_ = false;
  bool in_cache_field_ = false;
  bool file_seen_ = false;
  std::string file_type_;
  std::string cache_control_;
};

// True for `type/subtype` with optional `; name=value` parameters and nothing else (no control character).
bool valid_media_type(std::string_view text);

}  // namespace tb
