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

TEST(Multipart, ReadsTheFilePartAndCacheControl) {
  std::string body =
      "--XY\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n31536000\r\n"
      "--XY\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: image/png\r\n\r\n"
      "\x89PNG\r\n--\r\n--XY--\r\n";
  auto part = parse_multipart("multipart/form-data; boundary=XY", body);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->bytes, "\x89PNG\r\n--");
  EXPECT_EQ(part->content_type, "image/png");
  EXPECT_EQ(part->cache_seconds, "31536000");
  EXPECT_FALSE(parse_multipart("multipart/form-data", body));
  EXPECT_FALSE(parse_multipart("multipart/form-data; boundary=XY", "--XY\r\nbroken"));
}

TEST(ContentTypes, ServesOnlySafeTypesInline) {
  for (const char* ok : {"image/png", "audio/ogg", "video/webm", "application/json", "application/octet-stream", "IMAGE/JPEG; x=y"})
    EXPECT_TRUE(inline_content_type(ok)) << ok;
  for (const char* no : {"text/html", "application/javascript", "text/plain", ""}) EXPECT_FALSE(inline_content_type(no)) << no;
}

}  // namespace
}  // namespace tb
