// The key-value store on an SQLite database file: one table, one transaction per write, WAL journal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "state/key_value_store.h"

struct sqlite3;

namespace vw {

// How long a writer waits for another process's write transaction before giving up.
inline constexpr int STORE_BUSY_TIMEOUT_MS = 10000;
// The write-ahead log is taken back into the database once it holds this much, and a log that grew
// beyond the limit is cut back to it.
inline constexpr std::int64_t WAL_CHECKPOINT_BYTES = 1 << 20;
inline constexpr std::int64_t WAL_SIZE_LIMIT_BYTES = 2 << 20;

// The 16 bytes every SQLite database file begins with.
inline constexpr std::string_view SQLITE_HEADER{"SQLite format 3\0", 16};

class SqliteStore final : public KeyValueStore {
 public:
  // Opens the database at path, creating the file and its table when missing.
  // Fails, without touching the file, when it is not an SQLite database: an
  // existing non-empty file must begin with SQLITE_HEADER (an empty file
  // becomes a store). A store that can only be read opens for reading, and so
  // does one in a folder this process cannot write into (where SQLite could not
  // keep its log beside it): it is read as it is and every write fails.
  static Expected<std::unique_ptr<SqliteStore>> open(const std::string& path);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  Expected<std::optional<std::string>> read(std::string_view key) override;
  Expected<void> write(std::string_view key, std::string_view value) override;
  Expected<void> remove(std::string_view key) override;
  // BEGIN IMMEDIATE ... COMMIT, waiting up to STORE_BUSY_TIMEOUT_MS for other writers.
  Expected<void> writeTransaction(const std::function<Expected<void>()>& body) override;
  // SQLite's data_version of this connection.
  std::uint64_t othersChangeMark() override;

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  static Expected<std::unique_ptr<SqliteStore>> openForReading(const std::string& path);
  // Sets the automatic checkpoint and the log's size limit.
  void keepLogSmall();
  Expected<void> execute(const char* sql, std::string_view key, const std::string_view* value);

  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
};

}  // namespace vw
