// The Linux update end to end: a signed archive from an HTTPS server on 127.0.0.1 takes the place
// of a program file in a folder of the test's own, or leaves that file exactly as it was.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/update_target.h"
#include "support/fake_launcher.h"
#include "support/https_server.h"
#include "support/release_signer.h"
#include "support/zip_writer.h"
#include "update/update_check.h"

namespace tessarine {
namespace {

using testing_support::CannedResponse;
using testing_support::FakeLauncher;
using testing_support::HttpsServer;
using testing_support::makeZip;
using testing_support::ReleaseSigner;
using testing_support::TestCertificates;

// Two real programs that tell each other apart by their exit status.
constexpr const char* OLD_PROGRAM = "/bin/false";
constexpr const char* NEW_PROGRAM = "/bin/true";
const std::string MANIFEST_PATH = "/telechargement/latest.json";
const std::string ARCHIVE_PATH = "/telechargement/TessarineBox_0.2.0_linux-x86_64.zip";
// Minisign's default trusted comment when the archive is signed under its release name.
const std::string RELEASE_COMMENT = "timestamp:1762108200\tfile:TessarineBox_0.2.0_linux-x86_64.zip\thashed";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string readOpenFile(int fd) {
  std::string content;
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) return content;
    content.append(buffer, std::size_t(got));
    at += got;
  }
}

// The program file as a launch or a file manager sees it.
struct ProgramFile {
  std::string bytes;
  ino_t inode;
  mode_t mode;
  std::vector<std::string> folder;  // every name beside it, itself included

  bool operator==(const ProgramFile&) const = default;
  friend void PrintTo(const ProgramFile& file, std::ostream* out) {
    *out << file.bytes.size() << " bytes, inode " << file.inode << ", mode " << std::oct << (file.mode & 07777)
         << std::dec << ", beside it:";
    for (const std::string& name : file.folder) *out << " " << name;
  }
};

// Root writes in any folder whatever its permissions; while this lives, the calling thread does
// without that right, as the ordinary user who runs the program would.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, saved_, sizeof saved_);
    lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPermissionOverride() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

class ProgramReplacement : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessarine-program-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
    program = folder / "tessarine-box";
    std::filesystem::copy_file(OLD_PROGRAM, program);
    std::filesystem::permissions(program, std::filesystem::perms(0750));
    newProgram = readFile(NEW_PROGRAM);
    archive = makeZip({{"LISEZMOI.txt", "Tessarine Box 0.2.0"}, {"TessarineBox/tessarine-box", newProgram}}, true);
    site.respond(ARCHIVE_PATH, {200, archive});
  }
  void TearDown() override {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
  }

  std::string linuxTarget() const { return "linux-" + currentUpdateTarget().arch; }

  std::string manifest(const std::string& target, const std::string& signature) const {
    return R"({"version":"0.2.0","pub_date":"2025-11-02T18:30:00Z","platforms":{")" + target +
           R"(":{"signature":")" + signature + R"(","url":")" + site.url(ARCHIVE_PATH) + R"("}}})";
  }

  // The check as the program runs it here, with the installer's temporary folder being the
  // program's own, so that a stray file shows in it.
  Result<UpdateStep> check(const std::string& endpoint) {
    CurlHttpClient http("tessarine-box-updater/0.1.6", TestCertificates::get().caFile.string());
    UpdateEnvironment environment{http,   launcher, currentUpdateTarget(), folder, std::nullopt,
                                  currentInstallMethod(), program};
    UpdaterSettings settings{{endpoint}, signer.pubkeySetting(), "passive"};
    return runUpdateCheck(settings, *parseSemVer("0.1.6"), environment);
  }
  Result<UpdateStep> check() { return check(site.url(MANIFEST_PATH)); }

  ProgramFile programFile() const {
    struct stat status {};
    stat(program.c_str(), &status);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return {readFile(program), status.st_ino, status.st_mode, names};
  }

  HttpsServer site;
  ReleaseSigner signer;
  FakeLauncher launcher;
  std::filesystem::path folder, program;
  std::string newProgram, archive;
};

TEST_F(ProgramReplacement, SignedArchiveSwapsTheProgramForTheNextLaunch) {
  site.respond(MANIFEST_PATH, {200, manifest(linuxTarget(), signer.sign(archive, true, RELEASE_COMMENT))});
  const ProgramFile before = programFile();
  const int running = open(program.c_str(), O_RDONLY);  // what the running process holds
  ASSERT_GE(running, 0);

  auto result = check();
  ASSERT_FALSE(failureOf(result)) << failureOf(result)->message;
  EXPECT_EQ(std::get<UpdateStep>(result), UpdateStep::Replaced);

  const ProgramFile after = programFile();
  EXPECT_EQ(after.bytes, newProgram);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.folder, before.folder) << "a temporary file was left beside the program";
  // A new file took the name: the old one, which the process runs, was not written over.
  EXPECT_NE(after.inode, before.inode);
  EXPECT_EQ(readOpenFile(running), before.bytes);
  close(running);
  // Nothing starts and nothing ends now; the next launch runs the new release.
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(launcher.exitStatus);
  EXPECT_EQ(std::system(program.c_str()), 0);
}

TEST_F(ProgramReplacement, RefusedOrFailedUpdatesLeaveTheProgramAsItWas) {
  const std::string signature = signer.sign(archive, true, RELEASE_COMMENT);
  // The release's program built for another machine, and an archive without the program.
  std::string foreign = newProgram;
  const std::uint16_t otherMachine = currentUpdateTarget().arch == "x86_64" ? EM_AARCH64 : EM_X86_64;
  std::memcpy(foreign.data() + offsetof(Elf64_Ehdr, e_machine), &otherMachine, sizeof otherMachine);
  const std::string foreignArchive = makeZip({{"tessarine-box", foreign}}, true);
  const std::string emptyArchive = makeZip({{"LISEZMOI.txt", "Tessarine Box 0.2.0"}}, true);
  // A Windows installer, which the manifest's form without `platforms` names.
  const std::string installer = std::string("MZ\x90\x00", 4) + "an NSIS installer for 0.2.0";
  const std::string singleForm = R"({"version":"0.2.0","url":")" + site.url("/setup.exe") + R"(","signature":")" +
                                 signer.sign(installer, true, "timestamp:1\tfile:TessarineBox_0.2.0_x64-setup.exe") +
                                 R"("})";
  site.respond("/setup.exe", {200, installer});
  const std::string cutOff = archive.substr(0, archive.size() / 2);

  struct Case {
    const char* what;
    std::string manifest;
    CannedResponse download;
    std::string endpoint;  // empty: the test site
  };
  const Case cases[] = {
      {"signed with another key", manifest(linuxTarget(), ReleaseSigner().sign(archive, true, RELEASE_COMMENT)),
       {200, archive}},
      {"truncated archive", manifest(linuxTarget(), signature), {200, cutOff}},
      {"download cut off", manifest(linuxTarget(), signature), {200, cutOff, "", archive.size()}},
      {"download refused", manifest(linuxTarget(), signature), {404, "introuvable"}},
      {"release for Windows only", manifest("windows-x86_64", signature), {200, archive}},
      {"single-platform form", singleForm, {200, archive}},
      {"program for another machine",
       manifest(linuxTarget(), signer.sign(foreignArchive, true, RELEASE_COMMENT)), {200, foreignArchive}},
      {"archive without the program", manifest(linuxTarget(), signer.sign(emptyArchive, true, RELEASE_COMMENT)),
       {200, emptyArchive}},
      {"unreachable server", manifest(linuxTarget(), signature), {200, archive}, "https://127.0.0.1:9/latest.json"},
  };
  const ProgramFile before = programFile();
  for (const Case& c : cases) {
    site.respond(MANIFEST_PATH, {200, c.manifest});
    site.respond(ARCHIVE_PATH, c.download);
    auto result = check(c.endpoint.empty() ? site.url(MANIFEST_PATH) : c.endpoint);
    EXPECT_TRUE(failureOf(result)) << c.what;
    EXPECT_EQ(programFile(), before) << c.what;
  }
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(launcher.exitStatus);
}

TEST_F(ProgramReplacement, AnUnwritableFolderLeavesTheProgramAsItWas) {
  site.respond(MANIFEST_PATH, {200, manifest(linuxTarget(), signer.sign(archive, true, RELEASE_COMMENT))});
  // Installed for every user by the system's administrator: the user may run it, not replace it.
  std::filesystem::permissions(folder, std::filesystem::perms(0555));
  const ProgramFile before = programFile();
  {
    WithoutPermissionOverride asAnOrdinaryUser;
    EXPECT_TRUE(failureOf(check()));
  }
  EXPECT_EQ(programFile(), before);
  EXPECT_EQ(site.requests().size(), 2u) << "the archive was not downloaded";
}

}  // namespace
}  // namespace tessarine
