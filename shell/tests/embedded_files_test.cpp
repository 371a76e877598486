/*
 * Checks the embedded copy of the built site against the folder it was built from, then the rules
 * for finding a file by path, turning an address into such a path and choosing a content type. The
 * first test walks DIST_DIR when it runs, so that folder must still hold the same build as the one
 * embedded.
 */
#include "assets/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

// A file that cannot be opened reads as an empty string, so the failure shows up in the caller's
// comparison.
std::string readDistFile(const std::filesystem::path& relative) {
  std::ifstream in(std::filesystem::path(DIST_DIR) / relative, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(EmbeddedFiles, HoldEveryBuiltFileByteForByte) {
  std::size_t onDisk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DIST_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++onDisk;
    // Keys are rooted and use forward slashes: DIST_DIR/assets/a.js becomes "/assets/a.js". The
    // slash comes off again before reading, because joining a rooted path to DIST_DIR would
    // discard DIST_DIR.
    std::string path = "/" + std::filesystem::relative(entry.path(), DIST_DIR).generic_string();
    auto plain = readEmbeddedFile(path);
    ASSERT_TRUE(plain) << path;
    EXPECT_EQ(*plain, readDistFile(path.substr(1))) << path;
  }
  // The loop finds files missing from the program; the equal count rules out extra ones. Since an
  // empty folder would pass both with 0 == 0, the next line requires a real page.
  EXPECT_EQ(embeddedFiles().size(), onDisk);
  ASSERT_TRUE(findEmbeddedFile("/index.html"));
}

TEST(EmbeddedFiles, LookupIsExactAndCaseSensitive) {
  for (const char* path : {"/INDEX.html", "/Index.html", "index.html", "/index.html/", "//index.html",
                           "/./index.html", "/index.htm", "/", "", "/nothing.js"}) {
    EXPECT_FALSE(findEmbeddedFile(path)) << path;
    EXPECT_FALSE(readEmbeddedFile(path)) << path;
  }
}

TEST(EmbeddedFiles, LocalAddressesNameTheirPathWithoutQueryOrFragment) {
  struct Case {
    const char* url;
    std::optional<std::string_view> path;
  };
  // The path ends at the first "?" or "#", whichever comes first. A bare host gives an empty path,
  // which differs from nullopt, the answer for an address that is not local. "apple" and
  // "app.evil" begin like the local host, so matching a prefix is not enough.
  const Case cases[] = {
      {"tessarine://app/index.html", "/index.html"},
      {"tessarine://app/index.html?local=1", "/index.html"},
      {"tessarine://app/index.html#campagnes", "/index.html"},
      {"tessarine://app/index.html?local=1#x?y", "/index.html"},
      {"tessarine://app/assets/a.js?v=2", "/assets/a.js"},
      {"tessarine://app", ""},
      {"tessarine://apple/index.html", std::nullopt},
      {"tessarine://app.evil/index.html", std::nullopt},
      {"https://mirecrest.app/index.html", std::nullopt},
      {"TESSARINE://app/index.html", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(localPath(c.url), c.path) << c.url;
}

TEST(EmbeddedFiles, ServeEachKindWithItsType) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {{"/index.html", "text/html; charset=utf-8"},
                        {"/assets/index-C_xQpWMD.js", "text/javascript; charset=utf-8"},
                        {"/assets/index-CUwr7xNo.css", "text/css; charset=utf-8"},
                        {"/srd/sorts.json", "application/json"},
                        {"/favicon.svg", "image/svg+xml"},
                        {"/logo-32.png", "image/png"},
                        {"/fond-chateau.webp", "image/webp"},
                        {"/sons/pluie.mp3", "audio/mpeg"},
                        {"/unknown.bin", "application/octet-stream"}};
  for (const Case& c : cases) EXPECT_EQ(mimeTypeFor(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace tessarine
