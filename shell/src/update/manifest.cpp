/*
 * Reads a release manifest from JSON and picks the download that suits a given system. Parsing
 * accepts two layouts, a `platforms` map or a single release at the top level, and fills the
 * matching member of the manifest. Helpers report bad fields by throwing std::invalid_argument,
 * which the parser turns into a Failure. The lookup then relies on which of the two members was
 * filled.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/rfc3339.h"

namespace tessarine {
namespace {

constexpr std::string_view SINGLE_PLATFORM_OS = "windows";

// An absent field and a null one both give nothing, leaving the caller to decide whether it was
// required; another type throws.
std::optional<std::string> textField(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::invalid_argument(std::string("`") + name + "` is not text");
  return found->get<std::string>();
}

bool looksLikeUrl(std::string_view text) {
  auto colon = text.find("://");
  return colon != std::string_view::npos && colon > 0 && colon + 3 < text.size();
}

// Throws on a bad entry, so one malformed platform rejects the whole manifest, even for systems
// that would not use it.
PlatformRelease platformRelease(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) throw std::invalid_argument("platform " + std::string(key) + " is not an object");
  auto url = textField(value, "url"), signature = textField(value, "signature");
  if (!url || !looksLikeUrl(*url)) throw std::invalid_argument("platform " + std::string(key) + " has no valid `url`");
  if (!signature) throw std::invalid_argument("platform " + std::string(key) + " has no `signature`");
  return {*url, *signature};
}

}  // namespace

Result<ReleaseManifest> parseReleaseManifest(std::string_view body) {
  // The last argument turns off parse exceptions; broken JSON comes back as a discarded value
  // instead.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Failure{"the response is not a JSON object"};
  try {
    ReleaseManifest manifest;
    auto version = textField(json, "version");
    if (!version) return Failure{"the `version` field was not set on the updater response"};
    auto parsed = parseSemVer(*version);
    if (!parsed) return Failure{"invalid value for `version`: " + *version};
    manifest.version = *parsed;
    manifest.notes = textField(json, "notes");
    manifest.pubDate = textField(json, "pub_date");
    if (manifest.pubDate) {
      // Parsed only to validate it; the manifest keeps the original text.
      auto date = parseRfc3339(*manifest.pubDate);
      if (auto* failure = failureOf(date)) return Failure{"invalid value for `pub_date`: " + failure->message};
    }
    // A null `platforms` counts as absent. An empty object does not: it gives a manifest that
    // matches no target.
    if (auto platforms = json.find("platforms"); platforms != json.end() && !platforms->is_null()) {
      if (!platforms->is_object()) return Failure{"`platforms` is not an object"};
      for (const auto& [key, value] : platforms->items()) manifest.platforms.emplace(key, platformRelease(value, key));
    } else {
      auto url = textField(json, "url");
      if (!url) return Failure{"the `url` field was not set on the updater response"};
      auto signature = textField(json, "signature");
      if (!signature) return Failure{"the `signature` field was not set on the updater response"};
      if (!looksLikeUrl(*url)) return Failure{"invalid value for `url`: " + *url};
      manifest.singlePlatform = PlatformRelease{*url, *signature};
    }
    return manifest;
  } catch (const std::invalid_argument& error) {
    return Failure{error.what()};
  }
}

std::optional<PlatformRelease> releaseFor(const ReleaseManifest& manifest, const UpdateTarget& target) {
  // The form without `platforms` came before the other systems: it always names a Windows installer.
  if (manifest.singlePlatform) {
    return target.os == SINGLE_PLATFORM_OS ? manifest.singlePlatform : std::nullopt;
  }
  std::vector<std::string> keys;
  const std::string base = target.os + "-" + target.arch;
  // The more specific key goes first and so wins: with kind "nsis", "windows-x86_64-nsis" is tried
  // before "windows-x86_64".
  if (target.installerKind) keys.push_back(base + "-" + *target.installerKind);
  keys.push_back(base);
  for (const std::string& key : keys) {
    if (auto found = manifest.platforms.find(key); found != manifest.platforms.end()) return found->second;
  }
  return std::nullopt;
}

}  // namespace tessarine
