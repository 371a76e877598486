/*
 * Builds the Content-Security-Policy text of an HTML page, admitting its inline scripts and styles
 * by SHA-256 hash. page_policy calls hash_sources once per tag name, and that hashes each block
 * inline_blocks finds. The blocks are found by text search, not by an HTML parser, and are views
 * into the caller's page, valid while it lives.
 */
#include "http/page_policy.hpp"

#include <sodium.h>

#include <vector>

#include "util/text.hpp"

namespace tb {

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether an opening tag (lower case, without its '>') names a `src`.
bool has_src(std::string_view head) {
  for (size_t at = head.find("src"); at != std::string_view::npos; at = head.find("src", at + 1)) {
    // The blank required before the name keeps `data-src` from counting as `src`.
    if (at == 0 || !blank(head[at - 1])) continue;
    size_t next = at + 3;
    while (next < head.size() && blank(head[next])) ++next;
    if (next < head.size() && head[next] == '=') return true;
  }
  return false;
}

// The text of each `<tag>` element of the page, those with a `src` left out (they are fetched, not inline).
std::vector<std::string_view> inline_blocks(std::string_view html, const std::string& tag) {
  // Offsets found in this copy are used to cut the original text, so both must have the same
  // length.
  std::string lower = to_lower(html);
  const std::string open = "<" + tag, close = "</" + tag;
  std::vector<std::string_view> blocks;
  for (size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
    char after = at + open.size() < lower.size() ? lower[at + open.size()] : '\0';
    // For the tag `script`, the search also hits `<scripts>`, which is passed over here.
    if (after != '>' && !blank(after)) continue;
    size_t head_end = lower.find('>', at);
    if (head_end == std::string::npos) break;
    size_t end = lower.find(close, head_end);
    if (end == std::string::npos) break;
    if (!has_src(std::string_view(lower).substr(at, head_end - at)))
      blocks.push_back(html.substr(head_end + 1, end - head_end - 1));
    at = end;
  }
  return blocks;
}

std::string hash_sources(std::string_view html, const std::string& tag) {
  std::string out;
  for (auto block : inline_blocks(html, tag)) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The browser hashes the exact text between the tags, so the block comes from the original
    // page, neither lower-cased nor trimmed.
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(block.data()), block.size());
    out += " 'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) + "'";
  }
  return out;
}
}  // namespace

std::string page_policy(std::string_view html) {
  return "default-src 'self'; script-src 'self'" + hash_sources(html, "script") + "; style-src 'self'" +
         hash_sources(html, "style") +
         "; style-src-attr 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' data: blob:; "
         "font-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; "
         "frame-ancestors 'none'";
}

}  // namespace tb
