// How long the shell takes to serve the script bundle: lookup plus Brotli decompression, the
// work done for each request of the local origin.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "assets/embedded_files.h"

// Picks the largest embedded script, reads it repeatedly through readEmbeddedFile and prints the
// median, 95th percentile and worst time, or exits with 1 when no script is found or a read fails.
int main() {
  using namespace tessarine;
  const EmbeddedFile* bundle = nullptr;
  for (const EmbeddedFile& file : embeddedFiles()) {
    std::string_view path = file.path;
    // The strict comparison keeps the first of two equally large scripts.
    if (path.starts_with("/assets/") && path.ends_with(".js") && (!bundle || file.plainSize > bundle->plainSize)) {
      bundle = &file;
    }
  }
  if (!bundle) {
    std::fprintf(stderr, "no script bundle in the embedded files\n");
    return 1;
  }
  constexpr int ROUNDS = 200;
  std::vector<double> micros;
  for (int i = 0; i < ROUNDS; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto plain = readEmbeddedFile(bundle->path);
    auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // Checked after the clock is read, so it adds nothing to the measured time.
    if (!plain || plain->size() != bundle->plainSize) return 1;
    micros.push_back(took);
  }
  std::sort(micros.begin(), micros.end());
  std::printf("script bundle %s: %zu bytes stored, %zu plain\n", bundle->path, bundle->stored().size(), bundle->plainSize);
  // Of 200 sorted times, index 100 is the upper of the two middle ones, and index 190 leaves nine
  // at or above it.
  std::printf("serve time over %d requests: median %.1f us, p95 %.1f us, max %.1f us\n", ROUNDS, micros[ROUNDS / 2],
              micros[ROUNDS * 95 / 100], micros.back());
  return 0;
}
