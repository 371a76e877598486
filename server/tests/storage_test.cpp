/*
 * Tests the path of an upload from request to disk: object paths are parsed into campaign and key,
 * a multipart body is read piece by piece, media types are checked, and files are placed in a
 * bucket folder. ObjectFiles writes each upload to a file in the partial folder first and then
 * places it under its final name. The disk tests therefore check the partial folder as well as the
 * bucket, in a temporary root made for each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "storage/bucket.hpp"
#include "util/random.hpp"

namespace tb {
namespace {

TEST(ObjectPath, AcceptsCampaignAndKey) {
  auto p = parse_object_path("c0ffee-12/pt-1:a_b.png");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->campaign, "c0ffee-12");
  EXPECT_EQ(p->key, "pt-1:a_b.png");
  // Only the first slash separates campaign from key; the key here is "sounds/a.ogg", with a
  // folder of its own.
  EXPECT_TRUE(parse_object_path("camp/sounds/a.ogg"));
}

TEST(ObjectPath, RefusesAnythingThatCouldLeaveTheFolder) {
  // The campaign is held to a narrower set than the key: "ca.mp/x" is refused for its dot, while a
  // key may end in ".png". Two dots in a row are refused even inside a name, as in "x..y", and so
  // are percent signs, backslashes, spaces and bytes outside ASCII.
  for (const char* bad : {"", "camp", "camp/", "/key", "camp/../x", "camp/a/../../x", "camp/..", "camp/.", "camp//x",
                          "../camp/x", "camp/a b", "camp/a\\b", "ca.mp/x", "camp/x..y", "camp/%2e%2e", "camp/\xc3\xa9"})
    EXPECT_FALSE(parse_object_path(bad)) << bad;
}

TEST(ObjectPath, RefusesPartsNoFileCouldBeNamedAfter) {
  const std::string part(255, 'a'), fifth(200, 'b');
  // Five parts of 200 and their slashes make 1004 characters.
  const std::string deep = fifth + "/" + fifth + "/" + fifth + "/" + fifth + "/" + fifth + "/";
  // The limits are 255 characters for each part of the key, folders included, and 1024 for the
  // whole key, not counting "camp/". Each limit is tried at its last accepted length and one
  // above.
  const std::pair<std::string, bool> CASES[] = {
      {"camp/" + part, true},
      {"camp/" + part + "a", false},
      {"camp/x/" + part + "a/y.png", false},
      {"camp/" + deep + std::string(19, 'c'), true},  // a key of 1024
      {"camp/" + deep + std::string(20, 'c'), false},
  };
  // Prints the length on failure, as the texts are too long to compare by eye.
  for (const auto& [path, ok] : CASES) EXPECT_EQ(parse_object_path(path).has_value(), ok) << path.size();
}

struct ReadPart {
  bool ok;
  std::string bytes, type, cache;
};

// Feeds the body in pieces of `step` bytes, as the network hands it over.
ReadPart read_multipart(const std::string& content_type, const std::string& body, size_t step) {
  // Without a usable boundary there is no reader at all, which counts as a refusal.
  auto reader = MultipartReader::for_content_type(content_type);
  if (!reader) return {false, "", "", ""};
  std::string bytes;
  // The callback receives the file's bytes as they are recognised and returns true to go on.
  // substr shortens the last piece by itself when fewer than `step` bytes are left.
  for (size_t i = 0; i < body.size(); i += step)
    if (!reader->feed(std::string_view(body).substr(i, step), [&](std::string_view d) { return bytes.append(d), true; }))
      return {false, "", "", ""};
  // A body may feed without error and still stop too early, so complete() has the last word.
  return {reader->complete(), bytes, reader->file_type(), reader->cache_control()};
}

// The file's content holds "\r\n--\r\n" and ends in "\r\n--X", both beginnings of the delimiter
// "\r\n--XY". The reader must hold such bytes back until the next one decides, then hand them on
// as content. The line break right before the closing boundary belongs to the delimiter, not to
// the file.
const std::string FORM =
    "--XY\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n31536000\r\n"
    "--XY\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: image/png\r\n\r\n"
    "\x89PNG\r\n--\r\n--X\r\n--XY--\r\n";

TEST(Multipart, ReadsTheFilePartAndCacheControlWhateverTheSplit) {
  // Steps of 1 to 7 cut through boundaries and headers at many places; 4096 hands the whole body
  // over at once.
  for (size_t step : {1, 2, 3, 7, 64, 4096}) {
    auto part = read_multipart("multipart/form-data; boundary=XY", FORM, step);
    ASSERT_TRUE(part.ok) << step;
    EXPECT_EQ(part.bytes, "\x89PNG\r\n--\r\n--X") << step;
    EXPECT_EQ(part.type, "image/png");
    EXPECT_EQ(part.cache, "31536000");
  }
}

TEST(Multipart, RefusesMalformedBodies) {
  // A whole, well-formed body around the given type, so that a refusal can only come from the
  // type.
  auto with_type = [](const std::string& type) {
    return "--XY\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: " + type +
           "\r\n\r\nab\r\n--XY--\r\n";
  };
  // The last case joins two bodies: cutting 8 characters removes the closing "--XY--\r\n" of the
  // first, and the second then goes on with its own "--XY", giving one form with two file parts.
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
  // The counterpart to the refusals: the same frame with a valid type and parameter is read
  // through.
  EXPECT_TRUE(read_multipart("multipart/form-data; boundary=XY", with_type("image/svg+xml; charset=utf-8"), 5).ok);
}

TEST(MediaType, AcceptsOnlyTheWholeGrammar) {
  for (const char* ok : {"image/png", "text/plain;charset=UTF-8", "a/b; x=\"y z\"", "application/vnd.a+json"})
    EXPECT_TRUE(valid_media_type(ok)) << ok;
  // The whole text has to match: a trailing semicolon, a parameter without a value, an unclosed
  // quote or a line break after a valid type is enough for a refusal.
  for (const char* no : {"", "image", "/png", "image/", "image/png;", "image/png\r", "image/png\r\nX: y", "image/p ng",
                         "image/png; a", "image/png; a=\"b"})
    EXPECT_FALSE(valid_media_type(no)) << no;
}

TEST(ContentTypes, ServesOnlySafeTypesInline) {
  // Letter case and parameters make no difference to the choice, as "IMAGE/JPEG; x=y" shows.
  for (const char* ok : {"image/png", "audio/ogg", "video/webm", "application/json", "application/octet-stream", "IMAGE/JPEG; x=y"})
    EXPECT_TRUE(inline_content_type(ok)) << ok;
  // Types a browser could run as a page or script are turned down, and so are plain text and a
  // missing type.
  for (const char* no : {"text/html", "application/javascript", "text/plain", ""}) EXPECT_FALSE(inline_content_type(no)) << no;
}

namespace fs = std::filesystem;

// A bucket folder of its own under the system's temporary folder, removed afterwards.
class ObjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random part keeps runs at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("tb-objects-" + random_token(6));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Takes an upload through its full order: create, append, sync, place. The path is dereferenced
  // unchecked, so tests must pass one that parse_object_path accepts. The partial file's object
  // ends with this call, whatever place returned.
  ObjectFiles::Placed put(ObjectFiles& files, const std::string& path, const std::string& bytes) {
    auto file = files.create_partial();
    EXPECT_TRUE(file && file->append(bytes) && file->sync());
    return files.place(*file, *parse_object_path(path));
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // is_empty throws when the folder does not exist, so call this only once there is a partial
  // folder.
  bool partial_empty() const { return fs::is_empty(root / "partial"); }

  fs::path root;
};

TEST_F(ObjectFilesTest, PlacesFilesUnderTheirFoldersAndLeavesNothingPartial) {
  ObjectFiles files(root, "assets");
  EXPECT_EQ(put(files, "camp/maps/a.png", "one"), ObjectFiles::Placed::Ok);
  // The same name again is no clash between two files: the later content replaces the earlier.
  EXPECT_EQ(put(files, "camp/maps/a.png", "two"), ObjectFiles::Placed::Ok);
  EXPECT_EQ(read(root / "assets/camp/maps/a.png"), "two");
  EXPECT_TRUE(partial_empty());
  { auto dropped = files.create_partial(); }
  // The file created in the block above was never placed; its destructor must have removed it by
  // now.
  EXPECT_TRUE(partial_empty());
}

TEST_F(ObjectFilesTest, TellsAClashBetweenAFileAndAFolderOfOneName) {
  ObjectFiles files(root, "assets");
  ASSERT_EQ(put(files, "camp/dir2/inner.png", "x"), ObjectFiles::Placed::Ok);
  ASSERT_EQ(put(files, "camp/file", "x"), ObjectFiles::Placed::Ok);
  // Both directions: a file where a folder stands, then a folder needed where a file stands. A
  // failed placing must leave neither a changed object nor a partial file behind.
  EXPECT_EQ(put(files, "camp/dir2", "y"), ObjectFiles::Placed::NameClash);
  EXPECT_EQ(put(files, "camp/file/inner.png", "y"), ObjectFiles::Placed::NameClash);
  EXPECT_EQ(read(root / "assets/camp/dir2/inner.png"), "x");
  EXPECT_TRUE(partial_empty());
}

TEST_F(ObjectFilesTest, NeverWritesThroughALinkPlantedInTheBucket) {
  ObjectFiles files(root, "assets");
  fs::create_directories(root / "outside");
  fs::create_directories(root / "assets/camp");
  // One link stands below a campaign folder and one in place of the campaign folder itself, since
  // each level of the path has to be checked.
  fs::create_directory_symlink(root / "outside", root / "assets/camp/evil");
  fs::create_directory_symlink(root / "outside", root / "assets/linked");
  // Any result but Ok will do here; what counts is that nothing arrived in "outside".
  EXPECT_NE(put(files, "camp/evil/x.png", "x"), ObjectFiles::Placed::Ok);
  EXPECT_NE(put(files, "linked/x.png", "x"), ObjectFiles::Placed::Ok);
  EXPECT_TRUE(fs::is_empty(root / "outside"));
  // A link standing at the object's own name is replaced by the file, its target left alone.
  std::ofstream(root / "outside/target") << "kept";
  fs::create_symlink(root / "outside/target", root / "assets/camp/named.png");
  EXPECT_EQ(put(files, "camp/named.png", "new"), ObjectFiles::Placed::Ok);
  EXPECT_FALSE(fs::is_symlink(root / "assets/camp/named.png"));
  EXPECT_EQ(read(root / "outside/target"), "kept");
}

TEST_F(ObjectFilesTest, StartsByEmptyingThePartialFolderAndKeepsEveryKey) {
  fs::create_directories(root / "partial");
  fs::create_directories(root / "assets/camp");
  // Stands for an upload interrupted by the end of an earlier process; building ObjectFiles must
  // clear it away.
  std::ofstream(root / "partial/cut-short") << "half";
  // A key may begin with a dot and look like a working file; clearing must stay within the partial
  // folder and leave it alone.
  std::ofstream(root / "assets/camp/.upload-notes.json") << "{}";
  ObjectFiles files(root, "assets");
  EXPECT_TRUE(partial_empty());
  EXPECT_EQ(read(root / "assets/camp/.upload-notes.json"), "{}");
}

}  // namespace
}  // namespace tb
