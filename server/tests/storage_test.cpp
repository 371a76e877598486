#include <gtest/gtest.h>

#include "storage/bucket.hpp"

namespace tb {
namespace {

TEST(ObjectPath, AcceptsCampaignAndKey) {
  auto p = parse_object_path("c0ffee-12/pt-1:a_b.png");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->campaign, "c0ffee-12");
  EXPECT_EQ(p->key, "pt-1:a_b.png");
  EXPECT_TRUE(parse_object_path("camp/sounds/a.ogg"));
}

TEST(ObjectPath, RefusesAnythingThatCouldLeaveTheFolder) {
  for (const char* bad : {"", "camp", "camp/", "/key", "camp/../x", "camp/a/../../x", "camp/..", "camp/.", "camp//x",
                          "../camp/x", "camp/a b", "camp/a\\b", "ca.mp/x", "camp/x..y", "camp/%2e%2e", "camp/\xc3\xa9"})
    EXPECT_FALSE(parse_object_path(bad)) << bad;
}

struct ReadPart {
  bool ok;
  std::string bytes, type, cache;
};

// Feeds the body in pieces of `step` bytes, as the network hands it over.
ReadPart read_multipart(const std::string& content_type, const std::string& body, size_t step) {
  auto reader = MultipartReader::for_content_type(content_type);
  if (!reader) return {false, "", "", ""};
  std::string bytes;
  for (size_t i = 0; i < body.size(); i += step)
    if (!reader->feed(std::string_view(body).substr(i, step), [&](std::string_view d) { return bytes.append(d), true; }))
      return {false, "", "", ""};
  return {reader->complete(), bytes, reader->file_type(), reader->cache_control()};
}

const std::string FORM =
    "--XY\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n31536000\r\n"
    "--XY\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: image/png\r\n\r\n"
    "\x89PNG\r\n--\r\n--X\r\n--XY--\r\n";

TEST(Multipart, ReadsTheFilePartAndCacheControlWhateverTheSplit) {
  for (size_t step : {1, 2, 3, 7, 64, 4096}) {
    auto part = read_multipart("multipart/form-data; boundary=XY", FORM, step);
    ASSERT_TRUE(part.ok) << step;
    EXPECT_EQ(part.bytes, "\x89PNG\r\n--\r\n--X") << step;
    EXPECT_EQ(part.type, "image/png");
    EXPECT_EQ(part.cache, "31536000");
  }
}

TEST(Multipart, RefusesMalformedBodies) {
  auto with_type = [](const std::string& type) {
    return "--XY\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: " + type +
           "\r\n\r\nab\r\n--XY--\r\n";
  };
  const std::pair<std::string, std::string> CASES[] = {
      {"multipart/form-data", FORM},                                     // no boundary
      {"multipart/form-data; boundary=XY", "--XY\r\nbroken"},             // cut short
      {"multipart/form-data; boundary=XY", "--XY--\r\n"},                 // no file part
      {"multipart/form-data; boundary=XY", with_type("image/png\rSet-Cookie: a=b")},  // bare CR in a part header
      {"multipart/form-data; boundary=XY", with_type("image/png\nX: y")},
      {"multipart/form-data; boundary=XY", with_type("image/png x")},
      {"multipart/form-data; boundary=XY", with_type("image")},
      {"multipart/form-data; boundary=XY", with_type("image/png; q=\"a\rb\"")},
      {"multipart/form-data; boundary=XY", with_type("image/png").substr(0, with_type("image/png").size() - 8) + with_type("image/png")},  // two files
  };
  for (const auto& [type, body] : CASES) EXPECT_FALSE(read_multipart(type, body, 5).ok) << body;
  EXPECT_TRUE(read_multipart("multipart/form-data; boundary=XY", with_type("image/svg+xml; charset=utf-8"), 5).ok);
}

TEST(MediaType, AcceptsOnlyTheWholeGrammar) {
  for (const char* ok : {"image/png", "text/plain;charset=UTF-8", "a/b; x=\"y z\"", "application/vnd.a+json"})
    EXPECT_TRUE(valid_media_type(ok)) << ok;
  for (const char* no : {"", "image", "/png", "image/", "image/png;", "image/png\r", "image/png\r\nX: y", "image/p ng",
                         "image/png; a", "image/png; a=\"b"})
    EXPECT_FALSE(valid_media_type(no)) << no;
}

TEST(ContentTypes, ServesOnlySafeTypesInline) {
  for (const char* ok : {"image/png", "audio/ogg", "video/webm", "application/json", "application/octet-stream", "IMAGE/JPEG; x=y"})
    EXPECT_TRUE(inline_content_type(ok)) << ok;
  for (const char* no : {"text/html", "application/javascript", "text/plain", ""}) EXPECT_FALSE(inline_content_type(no)) << no;
}

}  // namespace
}  // namespace tb
