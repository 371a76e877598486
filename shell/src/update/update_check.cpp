/*
 * Runs an update from the configured endpoints to an installed or started release. A manifest
 * names a newer version and its download; the downloaded bytes must pass the signature check, and
 * the version in the signed comment must equal the manifest's, before anything is written to disk.
 * The install method then decides whether the bytes go to the installer path, which ends this
 * process, or to the archive path, which swaps the program file. Each step returns a Result, and
 * the first failure after the manifest is found ends the check.
 */
#include "update/update_check.h"

#include <array>
#include <utility>

#include "update/installer.h"
#include "update/minisign.h"
#include "update/program_files.h"
#include "update/release_archive.h"
#include "update/signed_version.h"

namespace tessarine {
namespace {

constexpr std::string_view MANIFEST_TYPE = "application/json";
constexpr std::string_view DOWNLOAD_TYPE = "application/octet-stream";
constexpr int SHOW_NORMAL = 5;

// Rebuilds the text from its parts, for endpoint addresses and messages: pre-release parts "beta"
// and "1" with build "5" turn 1.2.3 into "1.2.3-beta.1+5".
std::string versionText(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  for (std::size_t i = 0; i < version.preRelease.size(); ++i) text += (i ? "." : "-") + version.preRelease[i];
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that contains the placeholder cannot
  // make the loop run forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The manifest of the first endpoint that gives one; nothing when an endpoint says there is
// no update (204) or none answers with a manifest.
Result<std::optional<ReleaseManifest>> fetchManifest(const UpdaterSettings& settings, const SemVer& currentVersion,
                                                     UpdateEnvironment& environment) {
  std::optional<Failure> remembered;
  for (const std::string& endpoint : settings.endpoints) {
    auto response = environment.http.get(expandEndpoint(endpoint, currentVersion, environment.target), MANIFEST_TYPE);
    if (auto* failure = failureOf(response)) {
      remembered = *failure;
      continue;
    }
    const HttpResponse& answer = std::get<HttpResponse>(response);
    // A 204 is a definite answer, so the remaining endpoints are not asked.
    if (answer.status == 204) return std::optional<ReleaseManifest>();
    // Other statuses outside 200 to 299 move on to the next endpoint without being remembered.
    if (answer.status < 200 || answer.status > 299) continue;
    auto manifest = parseReleaseManifest(answer.body);
    if (auto* failure = failureOf(manifest)) {
      remembered = *failure;
      continue;
    }
    return std::optional<ReleaseManifest>(std::move(std::get<ReleaseManifest>(manifest)));
  }
  // Running out of endpoints gives a failure, not an empty result. The last remembered one is
  // returned: if the first endpoint cannot be reached and the second answers 500, the caller sees
  // the first one's error.
  if (remembered) return *remembered;
  return Failure{"no endpoint gave a release manifest"};
}

// The download is an installer: it is written to the temporary folder and started, and this
// process ends to let it replace the program.
Result<UpdateStep> startInstaller(std::string download, UpdateEnvironment& environment) {
  auto installer = recognizeInstaller(std::move(download));
  if (auto* failure = failureOf(installer)) return *failure;
  // This refers into the local result, which therefore has to live until the file is written and
  // the command built.
  const Installer& found = std::get<Installer>(installer);
  auto path = writeTemporary(environment.tempDir, installerFileEnding(found.kind), found.bytes);
  if (auto* failure = failureOf(path)) return *failure;
  const std::filesystem::path& installerPath = std::get<std::filesystem::path>(path);
  InstallerCommand command = installerCommand(found.kind, installerPath.string(), environment.systemRoot);
  if (auto error = environment.launcher.launch({"open", command.program, command.parameters, SHOW_NORMAL})) {
    // Nothing will ever run it; an installer left in the temporary folder is only clutter.
    std::error_code ignored;
    std::filesystem::remove(installerPath, ignored);
    return Failure{*error};
  }
  environment.launcher.exitProcess(0);
  // Reached when the launcher's exitProcess returns, as a substitute launcher's may.
  return UpdateStep::Installing;
}

// The download is an archive holding the new program, which replaces the running one's file.
Result<UpdateStep> replaceProgram(std::string_view download, const UpdateEnvironment& environment) {
  // The archive's program must match the architecture of the update target before the file on disk
  // is touched.
  auto image = executableFromArchive(download, environment.target.arch);
  if (auto* failure = failureOf(image)) return *failure;
  auto replaced = replaceExecutable(environment.executable, std::get<std::string>(image));
  if (auto* failure = failureOf(replaced)) return *failure;
  return UpdateStep::Replaced;
}

}  // namespace

// Works on its own copy of the address. For version 1.2.3 on x86_64,
// "/{{arch}}/{{current_version}}" becomes "/x86_64/1.2.3". Without an installer kind, the
// bundle_type placeholder is replaced by nothing.
std::string expandEndpoint(std::string url, const SemVer& currentVersion, const UpdateTarget& target) {
  const std::array<std::pair<std::string_view, std::string>, 4> values{{
      {"current_version", versionText(currentVersion)},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.installerKind.value_or("")},
  }};
  for (const auto& [name, value] : values) {
    replaceAll(url, "{{" + std::string(name) + "}}", value);
    // The search is case-sensitive, so upper-case and lower-case percent encodings each need their
    // own pass.
    replaceAll(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
    replaceAll(url, "%7b%7b" + std::string(name) + "%7d%7d", value);
  }
  return url;
}

Result<UpdateStep> runUpdateCheck(const UpdaterSettings& settings, const SemVer& currentVersion,
                                  UpdateEnvironment& environment) {
  // The key is parsed before any request, so a malformed one fails without network traffic.
  auto publicKey = parseMinisignPublicKey(settings.pubkey);
  if (auto* failure = failureOf(publicKey)) return *failure;
  if (settings.endpoints.empty()) return Failure{"no update endpoint is configured"};

  auto fetched = fetchManifest(settings, currentVersion, environment);
  if (auto* failure = failureOf(fetched)) return *failure;
  auto& manifest = std::get<std::optional<ReleaseManifest>>(fetched);
  // An equal or older version counts as up to date, which also rules out downgrades.
  if (!manifest || !(manifest->version > currentVersion)) return UpdateStep::UpToDate;
  auto release = releaseFor(*manifest, environment.target);
  if (!release) return Failure{"the release has nothing for this platform"};

  auto download = environment.http.get(release->url, DOWNLOAD_TYPE);
  if (auto* failure = failureOf(download)) return *failure;
  HttpResponse& body = std::get<HttpResponse>(download);
  if (body.status < 200 || body.status > 299) {
    return Failure{"Download request failed with status: " + std::to_string(body.status)};
  }
  // A view into the response body, not a copy: the body must stay unmoved until the signature is
  // checked, and those same bytes are then installed.
  auto bytes = std::span(reinterpret_cast<const unsigned char*>(body.body.data()), body.body.size());
  auto trustedComment = verifyMinisign(bytes, release->signature, std::get<MinisignPublicKey>(publicKey));
  if (auto* failure = failureOf(trustedComment)) return *failure;
  // The manifest's version is newer than the running one; the signed file must be that very
  // release, or an old signed installer could be passed off as an update.
  auto signedVersion = signedReleaseVersion(std::get<std::string>(trustedComment));
  if (!signedVersion) return Failure{"the signature names no release version"};
  // Build metadata is compared as well, so a signed 1.2.3+4 does not pass for a manifest's
  // 1.2.3+5.
  if (*signedVersion != manifest->version || signedVersion->build != manifest->version.build) {
    return Failure{"the signed release is " + versionText(*signedVersion) + ", not " + versionText(manifest->version)};
  }

  if (environment.method == InstallMethod::ReplaceExecutable) return replaceProgram(body.body, environment);
  return startInstaller(std::move(body.body), environment);
}

}  // namespace tessarine
