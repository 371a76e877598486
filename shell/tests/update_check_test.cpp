// The update check against two HTTPS servers on 127.0.0.1, trusted through a test authority.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "context/build_settings.h"
#include "support/fake_launcher.h"
#include "support/https_server.h"
#include "support/release_signer.h"
#include "update/minisign.h"
#include "update/update_check.h"

namespace tessarine {
namespace {

using testing_support::CannedResponse;
using testing_support::FakeLauncher;
using testing_support::HttpsServer;
using testing_support::ReleaseSigner;
using testing_support::TestCertificates;

// The explicit length keeps the zero byte, at which a plain C string would end after three
// characters.
const std::string INSTALLER = std::string("MZ\x90\x00", 4) + "an NSIS installer for 0.2.0";
// The trusted comment that the release tooling writes: when, and which file.
const std::string RELEASE_COMMENT = "timestamp:1762108200\tfile:TessarineBox_0.2.0_x64-setup.exe";

// Each test gets its own servers, signing key, launcher and folder. `live` is the first endpoint
// and `earlier` the second; `earlier` also hosts the installer. A path that a test gives no answer
// for returns 404, so a fallback to `earlier` finds no manifest unless the test puts one there.
class UpdateCheck : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessarine-update-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    tempDir = pattern;
    settings = {{live.url("/telechargement/latest.json"), earlier.url("/telechargement/latest.json")},
                signer.pubkeySetting(),
                "passive"};
  }
  void TearDown() override { std::filesystem::remove_all(tempDir); }

  // The installer's address is on `earlier`, whichever site serves the manifest. The signature
  // goes into the JSON unescaped, which works because base64 has neither quotes nor backslashes.
  std::string manifest(const std::string& version, const std::string& signature,
                       const std::string& pubDate = "2025-11-02T18:30:00Z") {
    return R"({"version":")" + version + R"(","notes":"Corrections","pub_date":")" + pubDate +
           R"(","platforms":{"windows-x86_64":{"signature":")" + signature + R"(","url":")" +
           earlier.url("/telechargement/setup.exe") + R"("}}})";
  }

  // Runs one whole check as an installed 0.1.6 on 64-bit Windows. The client is new each time,
  // while the launcher and the folder carry over from one check to the next within a test.
  Result<UpdateStep> check() {
    CurlHttpClient http("tessarine-box-updater/0.1.6", TestCertificates::get().caFile.string());
    UpdateEnvironment environment{http, launcher, {"windows", "x86_64", std::nullopt}, tempDir, R"(C:\Windows)"};
    return runUpdateCheck(settings, *parseSemVer("0.1.6"), environment);
  }

  // Forgets what earlier checks installed, so that a later check's leftovers show.
  void forgetInstalls() {
    // Only the launch list and the files go; `refusal` and `exitStatus` keep their values, and the
    // folder itself stays for the next check.
    launcher.launched.clear();
    for (const auto& entry : std::filesystem::directory_iterator(tempDir)) std::filesystem::remove(entry.path());
  }

  static std::vector<std::string> paths(const HttpsServer& server) {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) seen.push_back(request.path);
    return seen;
  }

  HttpsServer live, earlier;
  ReleaseSigner signer;
  FakeLauncher launcher;
  UpdaterSettings settings;
  std::filesystem::path tempDir;
};

TEST_F(UpdateCheck, NoContentFromTheLiveSiteStopsTheCheck) {
  // A 204 counts as an answer, not as a failure, so the second endpoint is not asked.
  live.respond("/telechargement/latest.json", {204, ""});
  auto result = check();
  // The streamed text is evaluated only when the assertion fails, so a success, which has no
  // failure to point to, is not dereferenced.
  ASSERT_FALSE(failureOf(result)) << failureOf(result)->message;
  EXPECT_EQ(std::get<UpdateStep>(result), UpdateStep::UpToDate);
  EXPECT_EQ(paths(live), std::vector<std::string>{"/telechargement/latest.json"});
  EXPECT_TRUE(earlier.requests().empty());
  EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(UpdateCheck, ServerErrorFallsBackToTheEarlierSiteAndInstallsItsNewerRelease) {
  live.respond("/telechargement/latest.json", {500, "panne"});
  // The trusted comment has to name 0.2.0 like the manifest, or the installer would be refused
  // despite a good signature.
  earlier.respond("/telechargement/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT))});
  earlier.respond("/telechargement/setup.exe", {200, INSTALLER});
  auto result = check();
  ASSERT_FALSE(failureOf(result)) << failureOf(result)->message;
  EXPECT_EQ(std::get<UpdateStep>(result), UpdateStep::Installing);

  auto requests = earlier.requests();
  // Exactly two requests, in order: the manifest, then the installer.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].accept, "application/json");
  EXPECT_EQ(requests[0].userAgent, "tessarine-box-updater/0.1.6");
  EXPECT_EQ(requests[1].path, "/telechargement/setup.exe");
  EXPECT_EQ(requests[1].accept, "application/octet-stream");

  ASSERT_EQ(launcher.launched.size(), 1u);
  const LaunchRequest& launched = launcher.launched[0];
  EXPECT_EQ(launched.verb, "open");
  EXPECT_EQ(launched.showMode, 5);
  EXPECT_EQ(launched.parameters, "/P /UPDATE");
  EXPECT_EQ(std::filesystem::path(launched.file).parent_path(), tempDir);
  EXPECT_EQ(std::filesystem::path(launched.file).extension(), ".exe");
  // Binary mode and a comparison of the whole content matter, since the installer contains a zero
  // byte.
  std::ifstream written(launched.file, std::ios::binary);
  std::stringstream content;
  content << written.rdbuf();
  EXPECT_EQ(content.str(), INSTALLER);
  // An unset optional does not equal 0, so this also proves that exitProcess was called. The fake
  // only records the status, which lets the test go on.
  EXPECT_EQ(launcher.exitStatus, 0);
}

TEST_F(UpdateCheck, NothingNewerDownloadsNothing) {
  // The same version, a lower patch, a pre-release, which sorts before its release, and 0.0.9,
  // whose last number is higher than 6 but whose minor number is lower.
  for (const char* version : {"0.1.6", "0.1.5", "0.1.6-rc.1", "0.0.9"}) {
    // A new server for each version keeps its log down to this round's single request.
    HttpsServer site;
    settings.endpoints = {site.url("/latest.json")};
    site.respond("/latest.json", {200, manifest(version, signer.sign(INSTALLER))});
    auto result = check();
    ASSERT_FALSE(failureOf(result)) << version << ": " << failureOf(result)->message;
    EXPECT_EQ(std::get<UpdateStep>(result), UpdateStep::UpToDate) << version;
    EXPECT_EQ(paths(site), std::vector<std::string>{"/latest.json"}) << version;
  }
  // The manifests place the installer on `earlier`, so its empty log is what shows that nothing
  // was downloaded.
  EXPECT_TRUE(earlier.requests().empty());
  EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(UpdateCheck, BadSignaturesInstallNothing) {
  ReleaseSigner stranger;
  // The second entry swaps the trusted comment after signing, so the signature over the comment no
  // longer matches. The third signs data one byte longer than what is served.
  const std::pair<const char*, std::string> signatures[] = {
      {"another key", stranger.sign(INSTALLER)},
      {"edited trusted comment", signer.sign(INSTALLER, true, "timestamp:1 file:setup.exe", "timestamp:1 file:autre.exe")},
      {"another download", signer.sign(INSTALLER + "?")},
  };
  for (const auto& [what, signature] : signatures) {
    live.respond("/telechargement/latest.json", {200, manifest("0.2.0", signature)});
    earlier.respond("/telechargement/setup.exe", {200, INSTALLER});
    EXPECT_TRUE(failureOf(check())) << what;
  }
  EXPECT_TRUE(launcher.launched.empty());
  // A refused installer must leave no file behind either.
  EXPECT_TRUE(std::filesystem::is_empty(tempDir));
}

TEST_F(UpdateCheck, MalformedPublicationDateFailsTheCheck) {
  // The version is newer and the signature good, so the date alone spoils this manifest.
  live.respond("/telechargement/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT), "hier soir")});
  earlier.respond("/telechargement/latest.json", {204, ""});
  auto result = check();
  ASSERT_FALSE(failureOf(result));  // the earlier site still answers: no update
  // Now neither site gives a usable answer, and the check reports the bad date from the first, not
  // the 500 from the second.
  earlier.respond("/telechargement/latest.json", {500, ""});
  result = check();
  ASSERT_TRUE(failureOf(result));
  EXPECT_TRUE(failureOf(result)->message.starts_with("invalid value for `pub_date`: ")) << failureOf(result)->message;
  // One request from each of the two checks: both went on to the second site after the bad date.
  EXPECT_EQ(paths(earlier), (std::vector<std::string>{"/telechargement/latest.json", "/telechargement/latest.json"}));
  EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(UpdateCheck, FailuresOfTheDownloadOrTheLauncherInstallNothing) {
  live.respond("/telechargement/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT))});
  earlier.respond("/telechargement/setup.exe", {404, ""});
  auto result = check();
  ASSERT_TRUE(failureOf(result));
  EXPECT_EQ(failureOf(result)->message, "Download request failed with status: 404");

  earlier.respond("/telechargement/setup.exe", {200, INSTALLER});
  // The fake records the request before it returns the refusal, hence one launch below although
  // the check fails.
  launcher.refusal = "no application is associated with the installer";
  EXPECT_TRUE(failureOf(check()));
  EXPECT_EQ(launcher.launched.size(), 1u);
  // The application must keep running when the installer did not start.
  EXPECT_FALSE(launcher.exitStatus);
  // The installer that did not start is not left behind.
  EXPECT_FALSE(std::filesystem::exists(launcher.launched[0].file));
  EXPECT_TRUE(std::filesystem::is_empty(tempDir));
}

// The signed comment must name the manifest's version, by a `version:` field or by the file name.
// Being newer than the installed 0.1.6 is not enough: 0.3.0 is refused for a manifest of 0.2.0.
// When both fields are present both must agree, so 0.2.0 beside a 0.1.5 file name fails, and a
// comment that names no version is refused.
TEST_F(UpdateCheck, InstallsOnlyTheReleaseThatTheSignatureNames) {
  struct Case {
    const char* trustedComment;
    bool installs;
  };
  const Case cases[] = {
      {"timestamp:1762108200\tfile:TessarineBox_0.2.0_x64-setup.exe", true},
      {"timestamp:1762108200\tversion:0.2.0", true},
      {"timestamp:1762108200\tfile:C:\\releases\\TessarineBox_0.2.0_x64-setup.exe\thashed", true},
      // An older signed installer passed off as the new release: no downgrade.
      {"timestamp:1700000000\tfile:TessarineBox_0.1.5_x64-setup.exe", false},
      {"timestamp:1700000000\tfile:TessarineBox_0.1.6_x64-setup.exe", false},
      {"timestamp:1762108200\tversion:0.2.0-rc.1", false},
      {"timestamp:1762108200\tfile:TessarineBox_0.3.0_x64-setup.exe", false},
      {"timestamp:1762108200\tversion:0.2.0\tfile:TessarineBox_0.1.5_x64-setup.exe", false},
      {"timestamp:1762108200\tfile:setup.exe", false},
      {"timestamp:1762108200", false},
  };
  earlier.respond("/telechargement/setup.exe", {200, INSTALLER});
  for (const Case& c : cases) {
    // Each comment is signed with the right key over the right installer, so its text alone
    // decides the outcome.
    live.respond("/telechargement/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, c.trustedComment))});
    // A case that installs leaves its file and its launch record, which would spoil the counts of
    // the next one.
    forgetInstalls();
    auto result = check();
    EXPECT_EQ(!failureOf(result), c.installs) << c.trustedComment;
    EXPECT_EQ(launcher.launched.size(), c.installs ? 1u : 0u) << c.trustedComment;
    if (!c.installs) EXPECT_TRUE(std::filesystem::is_empty(tempDir)) << c.trustedComment;
  }
}

TEST_F(UpdateCheck, RedirectsStayOnHttps) {
  // It offers a good manifest and the installer, so a client that followed the redirect would find
  // all it needs, and the visit would show in this server's log.
  HttpsServer clear(HttpsServer::Transport::Plain);
  clear.respond("/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT))});
  clear.respond("/setup.exe", {200, INSTALLER});
  earlier.respond("/telechargement/setup.exe", {200, INSTALLER});

  // To another HTTPS address: followed.
  HttpsServer moved;
  moved.respond("/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT))});
  live.respond("/telechargement/latest.json", {301, "", moved.url("/latest.json")});
  auto result = check();
  ASSERT_FALSE(failureOf(result)) << failureOf(result)->message;
  EXPECT_EQ(launcher.launched.size(), 1u);

  // To plain HTTP, for the manifest or the download, or a plain address to begin with: refused
  // before anything is sent.
  forgetInstalls();
  // Drops the second endpoint, so the outcome of each check below rests on the one address it
  // names.
  settings.endpoints = {live.url("/telechargement/latest.json")};
  live.respond("/telechargement/latest.json", {302, "", clear.url("/latest.json")});
  EXPECT_TRUE(failureOf(check()));
  // The manifest is now served properly over HTTPS, so that the check reaches the download, whose
  // redirect is the one to refuse.
  live.respond("/telechargement/latest.json", {200, manifest("0.2.0", signer.sign(INSTALLER, true, RELEASE_COMMENT))});
  earlier.respond("/telechargement/setup.exe", {307, "", clear.url("/setup.exe")});
  EXPECT_TRUE(failureOf(check()));
  settings.endpoints = {clear.url("/latest.json")};
  EXPECT_TRUE(failureOf(check()));
  // Covers all three attempts at once, as the log is never cleared: not even a request line
  // reached the plain server.
  EXPECT_TRUE(clear.requests().empty());
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_TRUE(std::filesystem::is_empty(tempDir));
}

TEST_F(UpdateCheck, UnreachableEndpointsOrNoKeyEndQuietly) {
  // Relies on nothing listening on this loopback port, so the connection fails at once.
  settings.endpoints = {"https://127.0.0.1:9/latest.json"};
  EXPECT_TRUE(failureOf(check()));
  settings = {{live.url("/telechargement/latest.json")}, "", "passive"};
  EXPECT_TRUE(failureOf(check()));
  // Holds for both checks: the first does not name this server, and the second fails before it
  // sends a request.
  EXPECT_TRUE(live.requests().empty());
}

TEST(UpdateEndpoints, ReplacePlaceholdersPlainOrEncoded) {
  UpdateTarget target{"windows", "x86_64", "nsis"};
  EXPECT_EQ(expandEndpoint("https://h/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}", *parseSemVer("0.1.6"), target),
            "https://h/windows/x86_64/0.1.6/nsis");
  // Braces may arrive percent-encoded, with the hex digits in upper or lower case, and in the
  // query as well as in the path.
  EXPECT_EQ(expandEndpoint("https://h/%7B%7Btarget%7D%7D?v=%7b%7bcurrent_version%7d%7d", *parseSemVer("0.1.6"), target),
            "https://h/windows?v=0.1.6");
  // An address without placeholders comes back unchanged.
  EXPECT_EQ(expandEndpoint("https://mirecrest.app/telechargement/latest.json", *parseSemVer("0.1.6"), target),
            "https://mirecrest.app/telechargement/latest.json");
}

// A release build carries its public key; one that does not parse would turn every update off
// without a word.
TEST(BuiltInReleaseKey, IsAMinisignPublicKeyWhenSet) {
  // A build without a key is allowed, so the test is reported as skipped, not as failed.
  if (std::string_view(UPDATE_PUBKEY).empty()) GTEST_SKIP() << "no release key in this build: no update check";
  auto key = parseMinisignPublicKey(UPDATE_PUBKEY);
  EXPECT_FALSE(failureOf(key)) << failureOf(key)->message;
}

}  // namespace
}  // namespace tessarine
