// The key-value store on an SQLite database file: one table, one transaction per write, WAL journal.
#pragma once

#include <memory>
#include <string>

#include "state/key_value_store.h"

struct sqlite3;

namespace vw {

class SqliteStore final : public KeyValueStore {
 public:
  // Opens the database at path, creating the file and its table when missing.
  // Fails, without touching the file, when it is not an SQLite database.
  static Expected<std::unique_ptr<SqliteStore>> open(const std::string& path);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  Expected<std::optional<std::string>> read(std::string_view key) override;
  Expected<bool> write(std::string_view key, std::string_view value) override;
  Expected<bool> remove(std::string_view key) override;

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  Expected<bool> execute(const char* sql, std::string_view key, const std::string_view* value);

  sqlite3* db_ = nullptr;
};

}  // namespace vw
