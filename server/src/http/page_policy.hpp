#pragma once
#include <string>
#include <string_view>

namespace tb {

// The Content-Security-Policy of a page of the front end. Scripts and style sheets come from the origin,
// and so do the inline blocks the page itself holds, each admitted by its hash so that no injected one
// runs; style attributes stay allowed, as the page sets them in the markup it builds. Images and media
// come from the origin (the bucket is there too) or are made by the page (data:, blob:); requests and
// websockets go to the origin only; no other site may frame the page.
std::string page_policy(std::string_view html);

}  // namespace tb
