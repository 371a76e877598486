// Load tool (not a test): how many table writes a second the one writer commits with SQLite's
// synchronous=NORMAL and with FULL, on the disk of the given folder. Writes go through the table
// executor, one transaction each, as requests do: small chat lines, and game-master saves of a
// 100 KB campaign state. Prints writes/s and the p50/p99 time of one write for each setting.
//   build/server/tb_write_rate [--dir <folder on the data disk>] [--seconds 4]
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/migrations.hpp"
#include "rest/executor.hpp"
#include "util/random.hpp"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr size_t STATE_BYTES = 100 * 1024;
constexpr int SECONDS_MAX = 60;

struct Figures {
  double per_second;
  double p50_ms;
  double p99_ms;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p / 100 * static_cast<double>(v.size())))];
}

// Runs `write` for `seconds` and measures each call.
template <class F>
Figures measure(int seconds, F&& write) {
  std::vector<double> took;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  auto start = Clock::now();
  while (Clock::now() < end) {
    auto t0 = Clock::now();
    write(took.size());
    took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return {static_cast<double>(took.size()) / elapsed, percentile(took, 50), percentile(took, 99)};
}

void print(const std::string& mode, const std::string& what, const Figures& f) {
  std::printf("%-7s %-22s %8.0f writes/s   p50 %6.2f ms   p99 %6.2f ms\n", mode.c_str(), what.c_str(), f.per_second,
              f.p50_ms, f.p99_ms);
}

void run(const std::filesystem::path& dir, const std::string& mode, int seconds) {
  auto path = dir / ("write-rate-" + random_token(6) + ".db");
  {
    Database db(path.string());
    db.exec("PRAGMA synchronous=" + mode);
    migrate(db);
    db.exec(
        "INSERT INTO campaigns (id, name, gm, invite, state, created_at, updated_at) VALUES "
        "('c1', 'Banc', 'gm', 'abc234', '{}', 't', 't');"
        "INSERT INTO members VALUES ('c1', 'gm', 'gm', 't');");
    RestExecutor rest(db, nullptr, 3000, 1 << 20);
    Caller gm{"gm"};
    print(mode, "chat line", measure(seconds, [&](size_t i) {
            std::string line = R"({"campaign":"c1","data":{"text":"ligne )" + std::to_string(i) + R"("}})";
            RestRequest r{"POST", "messages", {}, line};
            rest.run(gm, r);
          }));
    std::string state = nlohmann::json{{"blob", std::string(STATE_BYTES, 'x')}}.dump();
    print(mode, "100 KB campaign save", measure(seconds, [&](size_t i) {
            RestRequest r{"PATCH", "campaigns", {{"id", "eq.c1"}},
                          R"({"state":)" + state.substr(0, state.size() - 1) + ",\"n\":" + std::to_string(i) + "}}"};
            rest.run(gm, r);
          }));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  int seconds = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--dir") dir = argv[i + 1];
    else if (flag == "--seconds") seconds = std::clamp(std::stoi(argv[i + 1]), 1, SECONDS_MAX);
    else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  std::cout << "write rate in " << dir << ", " << seconds << " s per case\n";
  for (const char* mode : {"NORMAL", "FULL"}) run(dir, mode, seconds);
  return 0;
}
