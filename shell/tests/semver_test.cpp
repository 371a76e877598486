/*
 * Checks which version texts parseSemVer refuses, how parsed versions compare, and that build
 * metadata is kept but has no say in the comparison.
 */
#include "context/semver.h"

#include <gtest/gtest.h>

namespace tessarine {
namespace {

TEST(SemVer, RejectsMalformedVersions) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "v1.2.3", "1.2.3-", "1.2.3-a..b",
                           "1.2.3-01", "1.2.3+", "1.2.x", " 1.2.3", "1.2.3-é"}) {
    EXPECT_FALSE(parseSemVer(text)) << text;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version is strictly below the next one.
  const char* ascending[] = {"0.1.5",       "0.1.6-alpha",   "0.1.6-alpha.1", "0.1.6-alpha.beta",
                             "0.1.6-beta.2", "0.1.6-beta.11", "0.1.6-rc.1",    "0.1.6",
                             "0.1.7",       "0.1.10",        "0.2.0",         "1.0.0"};
  // Only neighbours are compared, so twelve versions give eleven checks. Numeric identifiers must
  // compare as numbers: beta.2 comes before beta.11, which text order would reverse.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = parseSemVer(ascending[i]), higher = parseSemVer(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
  }
}

TEST(SemVer, IgnoresBuildMetadataInTheOrder) {
  EXPECT_EQ(*parseSemVer("0.1.6+build.7"), *parseSemVer("0.1.6"));
  // Equality does not mean identical text: the build part can still be read after parsing.
  EXPECT_EQ(parseSemVer("0.1.6+build.7")->build, "build.7");
}

}  // namespace
}  // namespace tessarine
