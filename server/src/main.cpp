#include <malloc.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "auth/auth_api.hpp"
#include "auth/token.hpp"
#include "db/migrations.hpp"
#include "db/wal_sync.hpp"
#include "http/core.hpp"
#include "http/net.hpp"

constexpr int LARGE_BUFFER_BYTES = 1 << 20;

int main(int argc, char** argv) {
  using namespace tb;
  Settings settings;
  try {
    settings = parse_settings(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\nOptions: --host --port --data --dist --publishable-key --site-url "
                 "--redirect-allow --upload-max --campaign-quota --account-quota --signup-limit --query-time-limit\n"
                 "--max-connections --max-connections-per-address --buffer-max --buffer-per-address --response-max --io-threads\n"
                 "(or TB_HOST, TB_PORT, ...)\n";
    return 2;
  }
  if (sodium_init() < 0) return 1;
  // Bodies, frames and answers of a megabyte or more get pages of their own, given back when freed: the
  // allocator would otherwise raise this bound as they come and go, and keep what a client held long after
  // the caps counted it released.
  mallopt(M_MMAP_THRESHOLD, LARGE_BUFFER_BYTES);
  try {
    std::filesystem::create_directories(settings.data_dir);
    ::chmod(settings.data_dir.c_str(), 0700);
    Database db(settings.data_dir + "/tessarine.db", READ_THREADS);
    migrate(db);
    WalSync wal_sync(settings.data_dir + "/tessarine.db", WAL_SYNC_PERIOD);
    Accounts accounts(db, load_or_create_secret(settings.data_dir + "/signing-secret"), settings.site_url + "/auth/v1");
    Hub hub(db, accounts, settings);
    RestExecutor rest(db, &hub, settings.query_time_limit_ms, settings.response_max);
    Procedures procedures(db);
    Bucket bucket(db, settings.data_dir + "/bucket",
                  StorageLimits{settings.upload_max, settings.campaign_quota, settings.account_quota});
    AuthApi auth(settings, accounts);
    StaticFiles dist(settings.dist_dir);
    dist.warm();
    Router router(settings, db, accounts, auth, rest, procedures, bucket, hub, dist);
    // From here on the io threads share the connection.
    CoreLock lock;
    db.require(lock);
    run_server(settings, router, hub, lock);
  } catch (const std::exception& e) {
    std::cerr << "cannot start: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
