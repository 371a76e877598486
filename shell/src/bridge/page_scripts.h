#pragma once
// Scripts the shell puts into its own pages. The page's world gets only the global object; the
// key and the message channel live in an isolated world that page scripts cannot reach.
#include <string>
#include <string_view>

namespace tessarine {

inline constexpr std::string_view BRIDGE_WORLD = "tessarine-bridge";
inline constexpr std::string_view BRIDGE_HANDLER = "tessarine";

std::string pageWorldScript();
std::string bridgeWorldScript(std::string_view bridgeKey);

// The body of an async function, run in the isolated world once the page has loaded: it answers
// once what the page shows has its faces and pictures in and a frame of it is painted.
std::string_view pagePaintedScript();

}  // namespace tessarine
