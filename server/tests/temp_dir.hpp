#pragma once
#include <filesystem>
#include <string>

#include "util/random.hpp"

namespace tb {

// A fresh folder for database files, removed with everything in it.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("tb-test-" + random_token(8));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

}  // namespace tb
