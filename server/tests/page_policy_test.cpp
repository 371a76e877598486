#include <gtest/gtest.h>

#include "http/page_policy.hpp"

namespace tb {
namespace {

// The part of the policy that names a kind of resource, up to its ';'.
std::string directive(const std::string& policy, const std::string& name) {
  auto at = policy.find(name + " ");
  if (at == std::string::npos) return "";
  return policy.substr(at, policy.find(';', at) - at);
}

TEST(PagePolicy, AdmitsThePagesOwnInlineBlocksByHashAndNothingFetchedElsewhere) {
  struct Case {
    const char* html;
    const char* scripts;
    const char* styles;
  };
  const Case CASES[] = {
      {"<p>no inline block</p>", "script-src 'self'", "style-src 'self'"},
      {"<script>alert(1)</script>", "script-src 'self' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='",
       "style-src 'self'"},
      {"<SCRIPT type=\"module\">\nvar a = 1;\n</SCRIPT><style>b{c:d}</style>",
       "script-src 'self' 'sha256-UXNer4npOCf/F4eCtHkKG99a5wMJMyYh4BeQWH3QeYQ='",
       "style-src 'self' 'sha256-VWCtcqomXclmaq7LQ0DoJrdMZBu+xEuM64Ao+VyP0tg='"},
      // Fetched scripts are the origin's already; a tag whose name only starts alike is no script.
      {"<script type=module crossorigin src=\"/assets/a.js\"></script><script\n  src = \"/b.js\"></script>"
       "<scripts>alert(1)</scripts><link rel=stylesheet href=/c.css>",
       "script-src 'self'", "style-src 'self'"},
      {"<script>alert(1)", "script-src 'self'", "style-src 'self'"},  // never closed: never runs either
  };
  for (const auto& c : CASES) {
    std::string policy = page_policy(c.html);
    EXPECT_EQ(directive(policy, "script-src"), c.scripts) << c.html;
    EXPECT_EQ(directive(policy, "style-src"), c.styles) << c.html;
    EXPECT_EQ(directive(policy, "frame-ancestors"), "frame-ancestors 'none'");
    EXPECT_EQ(directive(policy, "connect-src"), "connect-src 'self'");
    EXPECT_EQ(directive(policy, "img-src"), "img-src 'self' data: blob:");
  }
}

}  // namespace
}  // namespace tb
