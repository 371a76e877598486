/*
 * Takes the program out of a release archive and accepts it only if its ELF header fits the
 * requested machine. The zip reader picks the first entry whose last path component matches, and
 * that entry alone is examined. A mismatch is a failure; no later entry is tried.
 */
#include "update/release_archive.h"

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "update/zip_reader.h"

namespace tessarine {
namespace {

struct Machine {
  std::string_view arch;
  std::uint16_t elfMachine;
};
constexpr Machine MACHINES[] = {{"x86_64", EM_X86_64}, {"aarch64", EM_AARCH64}};

std::uint16_t read16(std::string_view data, std::size_t at) {
  // The casts to unsigned keep bytes from 0x80 up from being sign-extended. Bytes 3E 00 give 62,
  // which is EM_X86_64.
  return std::uint16_t(std::uint8_t(data[at]) | std::uint8_t(data[at + 1]) << 8);
}

// A little-endian 64-bit ELF program or position-independent executable for that machine.
bool runsOn(std::string_view image, std::string_view arch) {
  // The size check comes first because the reads below use fixed offsets within this header.
  if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return false;
  if (image[EI_CLASS] != ELFCLASS64 || image[EI_DATA] != ELFDATA2LSB) return false;
  std::uint16_t type = read16(image, offsetof(Elf64_Ehdr, e_type));
  if (type != ET_EXEC && type != ET_DYN) return false;
  std::uint16_t machine = read16(image, offsetof(Elf64_Ehdr, e_machine));
  for (const Machine& known : MACHINES) {
    if (known.arch == arch) return known.elfMachine == machine;
  }
  // An architecture missing from MACHINES is refused, whatever the header says.
  return false;
}

}  // namespace

Result<std::string> executableFromArchive(std::string_view archive, std::string_view arch) {
  auto entry = extractFirstZipEntry(archive, [](std::string_view name) {
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name == RELEASE_EXECUTABLE_NAME;
  });
  if (auto* failure = failureOf(entry)) return *failure;
  std::string& image = std::get<ZipEntry>(entry).bytes;
  if (!runsOn(image, arch)) return Failure{"the archive's program is not an executable for " + std::string(arch)};
  return std::move(image);
}

}  // namespace tessarine
