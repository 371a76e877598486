/*
 * Identifies a downloaded installer by its leading bytes and builds the command that runs it. An
 * archive is opened and its matching entry becomes the installer; other recognised downloads are
 * used whole. The resulting kind then decides both the file ending and the command line.
 */
#include "update/installer.h"

#include "update/zip_reader.h"

namespace tessarine {
namespace {

constexpr std::string_view ZIP_MAGIC = "PK";
constexpr std::string_view EXECUTABLE_MAGIC = "MZ";
constexpr std::string_view COMPOUND_FILE_MAGIC = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

}  // namespace

Result<Installer> recognizeInstaller(std::string downloaded) {
  // A view into `downloaded`: it must not be read once that string has been moved into a result.
  std::string_view bytes = downloaded;
  if (bytes.starts_with(ZIP_MAGIC)) {
    auto entry = extractFirstZipEntry(bytes, [](std::string_view name) {
      return name.ends_with("exe") || name.ends_with("msi");
    });
    if (auto* failure = failureOf(entry)) return *failure;
    auto& found = std::get<ZipEntry>(entry);
    // The filter admitted only the two endings, so whatever is not "msi" ends in "exe".
    InstallerKind kind = found.name.ends_with("msi") ? InstallerKind::Msi : InstallerKind::Nsis;
    return Installer{kind, std::move(found.bytes)};
  }
  if (bytes.starts_with(EXECUTABLE_MAGIC)) return Installer{InstallerKind::Nsis, std::move(downloaded)};
  if (bytes.starts_with(COMPOUND_FILE_MAGIC)) return Installer{InstallerKind::Msi, std::move(downloaded)};
  return Failure{"the download is not an installer"};
}

std::string_view installerFileEnding(InstallerKind kind) { return kind == InstallerKind::Msi ? ".msi" : ".exe"; }

InstallerCommand installerCommand(InstallerKind kind, const std::string& installerPath,
                                  const std::optional<std::string>& systemRoot) {
  // This kind is itself the program to run, whereas an MSI package is handed to msiexec.
  if (kind == InstallerKind::Nsis) return {installerPath, "/P /UPDATE"};
  // With `C:\Windows` this gives `C:\Windows\System32\msiexec.exe`; without a folder, the bare
  // name leaves finding it to the system.
  std::string msiexec = systemRoot ? *systemRoot + "\\System32\\msiexec.exe" : "msiexec.exe";
  // Quoted: the temporary folder lies under the user's profile, whose name may hold spaces.
  return {msiexec, "/i \"" + installerPath + "\" /passive /promptrestart"};
}

}  // namespace tessarine
