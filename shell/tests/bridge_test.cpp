/*
 * Checks the bridge's text encoding, its per-process keys and the rule that decides which page
 * calls are allowed. The encoding is tested first on fixed bytes; the key test then decodes
 * generated keys with it. The permission tests pin the default grant and run a table of calls
 * against it, with a freshly made key standing for the running process.
 */
#include <gtest/gtest.h>

#include <set>

#include "bridge/bridge_key.h"
#include "bridge/permissions.h"
#include "bridge/z85.h"

namespace tessarine {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  // The example of the encoding's own definition.
  const std::vector<unsigned char> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85Encode(bytes), "HelloWorld");
  EXPECT_EQ(z85Decode("HelloWorld"), bytes);
}

TEST(Z85, RoundTripsEdgeBytesAndRejectsBadLengthsOrCharacters) {
  // Three groups of four bytes: the lowest value, the highest, and one with both the top and the
  // bottom bit set.
  const std::vector<unsigned char> edges = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 1};
  EXPECT_EQ(z85Decode(*z85Encode(edges)), edges);
  EXPECT_EQ(z85Encode(std::vector<unsigned char>{}), "");
  // Input must come in groups of four bytes, and encoded text in groups of five characters.
  EXPECT_FALSE(z85Encode(std::vector<unsigned char>{1, 2, 3}));
  EXPECT_FALSE(z85Decode("Hell"));
  // The length is right here, but the double quote is not in the Z85 alphabet.
  EXPECT_FALSE(z85Decode("Hell\""));
  // The highest value, four bytes of 0xff, encodes as "%nSc0", so this text is exactly one too
  // large.
  EXPECT_FALSE(z85Decode("%nSc1"));  // above 2^32 - 1
}

// Sixteen bytes are four groups of four, and each group becomes five characters, hence twenty.
TEST(BridgeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    std::string key = makeBridgeKey();
    ASSERT_EQ(key.size(), 20u);
    auto bytes = z85Decode(key);
    // ASSERT ends the test here, so the result is not dereferenced when decoding fails.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u);
    keys.insert(key);
  }
  // The set merges equal keys, so a single repeat would make it smaller than 50.
  EXPECT_EQ(keys.size(), 50u);
}

TEST(Permissions, GrantNinetyTwoCommandsAndNoUpdaterOne) {
  PermissionSet permissions = defaultPermissions();
  EXPECT_EQ(permissions.windowLabel, "main");
  // The exact count makes any added or dropped command show up here, so a deliberate change to the
  // grant must change this number too.
  EXPECT_EQ(permissions.allowedCommands.size(), 92u);
  for (const std::string& command : permissions.allowedCommands) {
    EXPECT_TRUE(command.starts_with("plugin:")) << command;
    EXPECT_FALSE(command.starts_with("plugin:updater|")) << command;
  }
}

TEST(Permissions, AcceptOnlyKeyedCallsFromTheLocalTopPageOfWindowMain) {
  const PermissionSet permissions = defaultPermissions();
  const std::string key = makeBridgeKey();
  const std::string otherKey = makeBridgeKey();
  struct Case {
    const char* what;
    BridgeCall call;
    bool allowed;
  };
  // Each refused row differs from the first, allowed row in a single field, so a failing case
  // points to the check for that field. The look-alike host begins with the real one, which
  // catches a comparison by prefix, and the 19-character key does the same for keys.
  const Case cases[] = {
      {"local page asks the version", {key, "main", "tessarine://app/index.html", true, "plugin:app|version"}, true},
      {"local page with query and fragment",
       {key, "main", "tessarine://app/index.html?local=1#x", true, "plugin:window|is_maximized"}, true},
      {"toggle of developer tools", {key, "main", "tessarine://app/index.html", true, "plugin:webview|internal_toggle_devtools"}, true},
      {"live site asks the version", {key, "main", "https://mirecrest.app/?app=1", true, "plugin:app|version"}, false},
      {"look-alike host", {key, "main", "tessarine://app.evil/index.html", true, "plugin:app|version"}, false},
      {"iframe inside the local page", {key, "main", "tessarine://app/index.html", false, "plugin:app|version"}, false},
      {"another window", {key, "other", "tessarine://app/index.html", true, "plugin:app|version"}, false},
      {"another process's key", {otherKey, "main", "tessarine://app/index.html", true, "plugin:app|version"}, false},
      {"no key", {"", "main", "tessarine://app/index.html", true, "plugin:app|version"}, false},
      {"key prefix", {std::string_view(key).substr(0, 19), "main", "tessarine://app/index.html", true, "plugin:app|version"}, false},
      {"updater check", {key, "main", "tessarine://app/index.html", true, "plugin:updater|check"}, false},
      {"updater download", {key, "main", "tessarine://app/index.html", true, "plugin:updater|download"}, false},
      {"updater install", {key, "main", "tessarine://app/index.html", true, "plugin:updater|install"}, false},
      {"updater download and install",
       {key, "main", "tessarine://app/index.html", true, "plugin:updater|download_and_install"}, false},
      {"command outside the grant", {key, "main", "tessarine://app/index.html", true, "plugin:window|close"}, false},
      {"case differs", {key, "main", "tessarine://app/index.html", true, "plugin:app|Version"}, false},
  };
  for (const Case& c : cases) {
    // refusalOf returns a value when it refuses, so an empty result means the call is allowed.
    EXPECT_EQ(!refusalOf(permissions, key, c.call).has_value(), c.allowed) << c.what;
  }
}

}  // namespace
}  // namespace tessarine
