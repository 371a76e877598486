/*
 * Converts text between the forms a web server handles: percent-encoding, query strings, two
 * base64 variants, lower case and well-formed UTF-8. The functions keep no state between calls.
 * The base64 pairs share one encoder and one decoder over libsodium, and both UTF-8 functions step
 * through text with the same sequence check, so they agree on what is well formed. A query is cut
 * at '&' and '=' before its parts are decoded, so an encoded separator stays inside its name or
 * value.
 */
#include "util/text.hpp"

#include <sodium.h>

#include <cctype>

namespace tb {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `out` starts at the length of the text, which is enough because four characters yield at most
// three bytes. With no ignore list and no end pointer, libsodium rejects foreign and trailing
// characters. After a failure `out` holds leftover bytes, so callers must check the result first.
bool decode_with(std::string_view text, std::string& out, int variant) {
  out.assign(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, nullptr, variant) != 0)
    return false;
  out.resize(len);
  return true;
}

// Length of the well-formed UTF-8 sequence starting at `i`, 0 when there is none.
size_t utf8_sequence(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they get 0,
  // as a stray continuation byte does.
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  // A sequence cut off by the end of the text is malformed; this test also keeps the reads below
  // in bounds.
  if (len == 0 || i + len > text.size()) return 0;
  // The second byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
  unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return len;
}

std::string encode_with(std::string_view bytes, int variant) {
  // The length from libsodium counts the NUL it writes: three bytes in the padded variant need 5,
  // cut to 4 below.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // drop the terminating NUL
  return out;
}
}  // namespace

std::string url_decode(std::string_view in, bool plus_is_space) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" at the end and
    // "%zz" are copied as they stand.
    if (c == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::string url_encode(std::string_view in) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : in) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 15]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& part : split(query, '&')) {
    if (part.empty()) continue;
    // Only the first '=' splits, so "a=b=c" gives "a" and "b=c"; without one the whole part is the
    // name.
    auto eq = part.find('=');
    std::string_view name = std::string_view(part).substr(0, eq);
    std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(part).substr(eq + 1);
    out.emplace_back(url_decode(name, true), url_decode(value, true));
  }
  return out;
}

// Gives one piece more than there are separators: "a&&b" yields "a", "" and "b", and empty text
// yields one empty piece.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    auto pos = text.find(sep, start);
    out.emplace_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = utf8_sequence(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // One byte only, so that a good character right after a broken lead byte is kept.
      ++i;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t len = utf8_sequence(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string base64url_encode(std::string_view bytes) {
  return encode_with(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
bool base64url_decode(std::string_view text, std::string& out) {
  return decode_with(text, out, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string base64_encode(std::string_view bytes) { return encode_with(bytes, sodium_base64_VARIANT_ORIGINAL); }
bool base64_decode(std::string_view text, std::string& out) {
  return decode_with(text, out, sodium_base64_VARIANT_ORIGINAL);
}

// Fills a fresh string and swaps, so pointers into `s` do not survive a growth. It never shrinks
// `s`.
void reserve_exactly(std::string& s, size_t capacity) {
  if (capacity <= s.capacity()) return;
  std::string grown;
  grown.reserve(capacity);
  grown.append(s);
  s.swap(grown);
}

}  // namespace tb
