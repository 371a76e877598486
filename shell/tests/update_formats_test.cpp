// Manifest, dates, signatures and installers: the formats of the update, without a network.
#include <gtest/gtest.h>

#include "support/release_signer.h"
#include "support/zip_writer.h"
#include "update/installer.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/rfc3339.h"
#include "update/signed_version.h"

namespace tessarine {
namespace {

using testing_support::makeZip;
using testing_support::ReleaseSigner;

TEST(Rfc3339, ParsesInternetDateTimes) {
  struct Case {
    const char* text;
    std::int64_t seconds;
  };
  // One instant written several ways. An offset is subtracted from the local time: 19:30 at +01:00
  // and 17:00 at -01:30 both give 18:30 UTC, hence the same 1762108200. Lowercase t and z are
  // accepted, and a fraction adds nothing to the whole seconds. The last row checks the leap day,
  // 19782 days of 86400 seconds after the epoch.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2025-11-02T18:30:00Z", 1762108200},
      {"2025-11-02t18:30:00z", 1762108200},
      {"2025-11-02T19:30:00+01:00", 1762108200},
      {"2025-11-02T17:00:00-01:30", 1762108200},
      {"2025-11-02T18:30:00.123456789Z", 1762108200},
      {"2024-02-29T00:00:00Z", 1709164800},
  };
  for (const Case& c : cases) {
    auto parsed = parseRfc3339(c.text);
    // Must stop the test here: std::get on the next line throws if the variant holds a failure.
    ASSERT_FALSE(failureOf(parsed)) << c.text << ": " << failureOf(parsed)->message;
    EXPECT_EQ(std::get<std::int64_t>(parsed), c.seconds) << c.text;
  }
}

TEST(Rfc3339, RejectsWhatIsNotOne) {
  // Calendar and clock are checked as well as shape: 29 February fails in 2025 though it parses
  // for 2024, November ends at 30, and hour 24 and minute 60 are out of range. A zone is mandatory
  // and its offset needs the colon, a dot needs digits after it, and a trailing space is not
  // trimmed.
  for (const char* text : {"", "2025-11-02", "2025-11-02T18:30Z", "2025-11-02T18:30:00", "2025-13-02T18:30:00Z",
                           "2025-02-29T00:00:00Z", "2025-11-31T00:00:00Z", "2025-11-02T24:00:00Z",
                           "2025-11-02T18:60:00Z", "2025-11-02T18:30:00+0100", "2025-11-02T18:30:00.Z",
                           "25-11-02T18:30:00Z", "2025-11-02T18:30:00Z ", "02/11/2025 18:30"}) {
    EXPECT_TRUE(failureOf(parseRfc3339(text))) << text;
  }
}

TEST(ReleaseManifestParsing, ReadsBothFormsAndNamesWhatIsMissing) {
  struct Case {
    const char* body;
    const char* failure;  // nullptr: parses
  };
  // The url and signature stand either under a platform key or at the top level; notes and
  // pub_date are optional. A bad pub_date fails the whole manifest, with the date parser's own
  // message after the field name. A signature of "s" is accepted, so parsing asks only for its
  // presence and its content is left to verifyMinisign.
  const Case cases[] = {
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://a/b.exe","signature":"c2ln"}}})", nullptr},
      {R"({"version":"0.2.0","notes":"n","pub_date":"2025-11-02T18:30:00Z","url":"https://a/b","signature":"s"})",
       nullptr},
      {R"({"version":"0.2.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"0.2.0","url":"https://a/b"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","pub_date":"2 novembre","url":"https://a/b","signature":"s"})",
       "invalid value for `pub_date`: the year is not of the form YYYY-"},
      {R"({"version":"zéro","url":"https://a/b","signature":"s"})", "invalid value for `version`: zéro"},
      {R"({"url":"https://a/b","signature":"s"})", "the `version` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://a/b"}}})",
       "platform windows-x86_64 has no `signature`"},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"pas une adresse","signature":"s"}}})",
       "platform windows-x86_64 has no valid `url`"},
      {R"([1,2])", "the response is not a JSON object"},
      {R"({"version":)", "the response is not a JSON object"},
  };
  for (const Case& c : cases) {
    auto parsed = parseReleaseManifest(c.body);
    if (c.failure) {
      ASSERT_TRUE(failureOf(parsed)) << c.body;
      // The whole message is compared, so rewording one in the parser means changing the table
      // too.
      EXPECT_EQ(failureOf(parsed)->message, c.failure) << c.body;
    } else {
      EXPECT_FALSE(failureOf(parsed)) << c.body << ": " << failureOf(parsed)->message;
    }
  }
}

TEST(ReleaseManifestParsing, PicksTheTargetWithItsInstallerKindFirst) {
  auto manifest = std::get<ReleaseManifest>(parseReleaseManifest(R"({"version":"0.2.0","platforms":{
      "windows-x86_64":{"url":"https://h/plain","signature":"a"},
      "windows-x86_64-msi":{"url":"https://h/msi","signature":"b"},
      "linux-x86_64":{"url":"https://h/linux","signature":"c"}}})"));
  struct Case {
    UpdateTarget target;
    // nullopt means that the manifest offers nothing for this target.
    std::optional<std::string> url;
  };
  // The key with the installer kind is tried first, then the plain one. For nsis there is no
  // windows-x86_64-nsis, so windows-x86_64 answers; for aarch64 neither key exists, and the x86_64
  // release is not borrowed.
  const Case cases[] = {
      {{"windows", "x86_64", "msi"}, "https://h/msi"},
      {{"windows", "x86_64", "nsis"}, "https://h/plain"},
      {{"windows", "x86_64", std::nullopt}, "https://h/plain"},
      {{"windows", "aarch64", "msi"}, std::nullopt},
      {{"linux", "x86_64", std::nullopt}, "https://h/linux"},
  };
  for (const Case& c : cases) {
    auto release = releaseFor(manifest, c.target);
    // Wrapped in an optional so that a missing release compares equal to nullopt instead of being
    // dereferenced.
    EXPECT_EQ(release ? std::optional(release->url) : std::nullopt, c.url) << c.target.os << c.target.arch;
  }
  auto single = std::get<ReleaseManifest>(parseReleaseManifest(R"({"version":"1.0.0","url":"https://h/one","signature":"s"})"));
  EXPECT_EQ(releaseFor(single, {"windows", "x86_64", "nsis"})->url, "https://h/one");
  // That form names a Windows installer, which a Linux copy must never take for its own release.
  EXPECT_FALSE(releaseFor(single, {"linux", "x86_64", std::nullopt}));
}

TEST(Minisign, AcceptsOnlyTheReleaseKeysUntouchedSignature) {
  ReleaseSigner release, stranger;
  auto key = parseMinisignPublicKey(release.pubkeySetting());
  ASSERT_FALSE(failureOf(key)) << failureOf(key)->message;
  const std::string data = "MZ installer bytes";
  // The span borrows the text without copying it, so the string must outlive the call; here the
  // case table owns it.
  auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  };
  struct Case {
    const char* what;
    std::string data;
    std::string signature;
    bool valid;
  };
  // Both signature forms must pass, the false argument choosing the legacy one. In the edited
  // comment row the data is intact, so only a check that covers the trusted comment can reject it.
  const Case cases[] = {
      {"prehashed", data, release.sign(data), true},
      {"legacy", data, release.sign(data, false), true},
      {"another key", data, stranger.sign(data), false},
      {"edited download", data + "!", release.sign(data), false},
      {"edited trusted comment", data, release.sign(data, true, "timestamp:1", "timestamp:2"), false},
      {"not Base64", data, "%%%", false},
      {"empty", data, "", false},
  };
  for (const Case& c : cases) {
    auto verified = verifyMinisign(bytes(c.data), c.signature, std::get<MinisignPublicKey>(key));
    const Failure* failure = failureOf(verified);
    EXPECT_EQ(!failure, c.valid) << c.what << (failure ? ": " + failure->message : "");
    // Success hands back the trusted comment, the text that signedReleaseVersion reads a version
    // from.
    if (!failure) EXPECT_EQ(std::get<std::string>(verified), "timestamp:1") << c.what;
  }
  EXPECT_TRUE(failureOf(parseMinisignPublicKey("")));
  // The outer Base64 and the two-line layout are fine, but the key line holds only two bytes once
  // decoded, too few for a key.
  EXPECT_TRUE(failureOf(parseMinisignPublicKey(testing_support::toBase64("untrusted comment: x\nRWQ=\n"))));
}

TEST(SignedReleaseVersion, ReadsTheVersionFieldOrTheSignedFilesName) {
  struct Case {
    const char* comment;
    const char* version;  // nullptr: none
  };
  // Fields are separated by tabs, so with a space "version:0.2.0" is just part of the timestamp. A
  // file name loses its folders and is split at underscores: TessarineBox, 0.2.0, x64-setup.exe
  // gives 0.2.0. Two differing versions give none, whether they come from the field and the name
  // or both from the name, where 0.1.0-setup.exe also reads as a version with a pre-release part.
  const Case cases[] = {
      {"version:0.2.0", "0.2.0"},
      {"timestamp:1\tfile:TessarineBox_0.2.0_x64-setup.exe\thashed", "0.2.0"},
      {"timestamp:1\tfile:Tessarine Box_1.0.0-rc.2_x64_en-US.msi.zip", "1.0.0-rc.2"},
      {"timestamp:1\tfile:/build/out/tessarine-box_0.3.1_amd64.zip", "0.3.1"},
      {"timestamp:1\tversion:0.2.0\tfile:TessarineBox_0.2.0_x64-setup.exe", "0.2.0"},
      {"timestamp:1\tversion:0.2.0\tfile:TessarineBox_0.1.0_x64-setup.exe", nullptr},
      {"timestamp:1\tfile:TessarineBox_0.2.0_0.1.0-setup.exe", nullptr},
      {"timestamp:1\tversion:deux", nullptr},
      {"timestamp:1\tfile:setup-0.2.0.exe", nullptr},
      {"timestamp:1 version:0.2.0", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto version = signedReleaseVersion(c.comment);
    if (!c.version) {
      EXPECT_FALSE(version) << c.comment;
    } else {
      ASSERT_TRUE(version) << c.comment;
      // Compared as parsed versions, not as text; the expected string must itself parse, since its
      // result is dereferenced unchecked.
      EXPECT_EQ(*version, *parseSemVer(c.version)) << c.comment;
    }
  }
}

TEST(Installers, AreRecognisedByTheirFirstBytes) {
  const std::string nsis = "MZ\x90\x00 an NSIS installer";
  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " an MSI package";
  struct Case {
    const char* what;
    std::string download;
    std::optional<InstallerKind> kind;
    // What must be left to run: the download itself, or the unpacked entry when it is a zip. Not
    // looked at when kind is nullopt.
    std::string bytes;
  };
  // Inside a zip, entries that are not installers are passed over, stored or deflated alike. The
  // deflated one holds two installers and must yield the .msi, which comes first. Twenty bytes
  // cannot even hold a zip entry's fixed 30-byte header, so the truncated archive fails.
  const Case cases[] = {
      {"executable", nsis, InstallerKind::Nsis, nsis},
      {"compound file", msi, InstallerKind::Msi, msi},
      {"zip, stored", makeZip({{"LISEZMOI.txt", "x"}, {"Tessarine Box_0.2.0_x64-setup.exe", nsis}}, false),
       InstallerKind::Nsis, nsis},
      {"zip, deflated", makeZip({{"notes.md", "x"}, {"Tessarine Box_0.2.0_x64.msi", msi}, {"b.exe", nsis}}, true),
       InstallerKind::Msi, msi},
      {"zip without installer", makeZip({{"LISEZMOI.txt", "x"}}, true), std::nullopt, ""},
      {"truncated zip", makeZip({{"a.exe", nsis}}, false).substr(0, 20), std::nullopt, ""},
      {"shell script", "#!/bin/sh\n", std::nullopt, ""},
      {"empty", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto installer = recognizeInstaller(c.download);
    if (!c.kind) {
      EXPECT_TRUE(failureOf(installer)) << c.what;
      // A failure holds no Installer, so the std::get calls below would throw.
      continue;
    }
    ASSERT_FALSE(failureOf(installer)) << c.what << ": " << failureOf(installer)->message;
    EXPECT_EQ(std::get<Installer>(installer).kind, *c.kind) << c.what;
    EXPECT_EQ(std::get<Installer>(installer).bytes, c.bytes) << c.what;
  }
}

TEST(Installers, StartPassivelyWithExactCommandLines) {
  // The space in the folder name shows why the path is quoted when it is an msiexec argument.
  const std::string path = R"(C:\Users\Anne Marie\AppData\Local\Temp\tessarine-box-update-a1B2c3.msi)";
  struct Case {
    InstallerKind kind;
    // nullopt stands for an unknown Windows folder; msiexec.exe is then named without a path.
    std::optional<std::string> systemRoot;
    std::string program, parameters;
  };
  // An Nsis installer is itself the program, so its path stays unquoted and apart from the
  // parameters; an Msi is opened by msiexec. The Nsis row uses the same .msi path, so the kind
  // alone decides, not the file's ending.
  const Case cases[] = {
      {InstallerKind::Nsis, R"(C:\Windows)", path, "/P /UPDATE"},
      {InstallerKind::Msi, R"(C:\Windows)", R"(C:\Windows\System32\msiexec.exe)",
       "/i \"" + path + "\" /passive /promptrestart"},
      {InstallerKind::Msi, std::nullopt, "msiexec.exe", "/i \"" + path + "\" /passive /promptrestart"},
  };
  for (const Case& c : cases) {
    InstallerCommand command = installerCommand(c.kind, path, c.systemRoot);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.parameters, c.parameters);
  }
  // The endings include the dot, ready to be appended to a file name.
  EXPECT_EQ(installerFileEnding(InstallerKind::Nsis), ".exe");
  EXPECT_EQ(installerFileEnding(InstallerKind::Msi), ".msi");
}

}  // namespace
}  // namespace tessarine
