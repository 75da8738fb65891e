// The key-value store on an SQLite database file: one table, one transaction per write, WAL journal.
#include "state/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

namespace vw {

namespace {

// Text values under text keys. WITHOUT ROWID keeps each value beside its key.
constexpr const char* CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS key_values (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID";

std::string describe(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// A prepared statement that is finalised however the function using it ends.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_; }
  sqlite3_stmt* get() const { return stmt_; }
  bool bind(int index, std::string_view text) {
    // The text outlives the statement, so SQLite reads it where it is instead of copying it.
    return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// Why the file at path cannot be a store, or nothing when it is missing, empty
// or begins with SQLite's header. A file that cannot be read is left to SQLite.
std::optional<std::string> checkHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  char head[SQLITE_HEADER.size()];
  in.read(head, static_cast<std::streamsize>(sizeof head));
  const auto got = static_cast<size_t>(in.gcount());
  if (got == 0) return std::nullopt;
  if (got < sizeof head || std::string_view(head, sizeof head) != SQLITE_HEADER) {
    return std::string("not a usable store (not an SQLite database)");
  }
  return std::nullopt;
}

// Whether the last failure came from SQLite being unable to write beside the file: a WAL store
// needs its shared-memory and log files in the folder, which this process may not write into.
bool cannotWriteBeside(sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_READONLY || code == SQLITE_CANTOPEN;
}

// The URI that opens the file at path for reading only, as a file nobody changes meanwhile, so
// that SQLite makes nothing beside it.
std::string immutableUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char HEX[] = "0123456789ABCDEF";
      uri += '%';
      uri += HEX[static_cast<unsigned char>(c) >> 4];
      uri += HEX[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

Expected<std::unique_ptr<SqliteStore>> SqliteStore::openForReading(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(immutableUri(path).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<SqliteStore> store(rc == SQLITE_OK ? new (std::nothrow) SqliteStore(db) : nullptr);
  if (!store) {
    std::string message = describe(db, path + ": cannot open the store");
    sqlite3_close(db);
    return Error{message};
  }
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Error{describe(db, path + ": not a usable store")};
  }
  return store;
}

Expected<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path) {
  // SQLite takes a file shorter than its header for an empty database and would
  // write one over it, so an existing file must show the header before it is opened.
  if (auto fault = checkHeader(path)) return Error{path + ": " + *fault};
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string message = describe(db, path + ": cannot open the store");
    sqlite3_close(db);
    return Error{message};
  }
  std::unique_ptr<SqliteStore> store(new (std::nothrow) SqliteStore(db));
  if (!store) {
    sqlite3_close(db);
    return Error{path + ": out of memory"};
  }
  sqlite3_busy_timeout(db, STORE_BUSY_TIMEOUT_MS);
  // Reading the schema first makes a file that is not a database fail here,
  // before anything could be written to it.
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    if (cannotWriteBeside(db)) return openForReading(path);
    return Error{describe(db, path + ": not a usable store")};
  }
  // A store the process may only read is read as it is.
  if (sqlite3_db_readonly(db, "main") == 1) return store;
  // Large pages keep a project list of a few hundred kilobytes in few pages; the
  // size only applies to a new file. NORMAL sync in WAL mode never loses or tears
  // a committed write when the process dies; after a power cut the last commits
  // may be missing, never half-written.
  for (const char* sql : {"PRAGMA page_size=65536", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", CREATE_TABLE}) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      if (cannotWriteBeside(db)) return openForReading(path);
      return Error{describe(db, path + ": not a usable store")};
    }
  }
  store->keepLogSmall();
  return store;
}

void SqliteStore::keepLogSmall() {
  // SQLite's automatic checkpoint counts pages: with large pages its default of 1000 pages lets the
  // log reach 64 MiB. It checks after each commit and never waits for a reader, so a program that
  // reads meanwhile only delays it to a later save.
  int pageSize = 0;
  {
    Statement stmt(db_, "PRAGMA page_size");
    if (stmt.ok() && sqlite3_step(stmt.get()) == SQLITE_ROW) pageSize = sqlite3_column_int(stmt.get(), 0);
  }
  const auto pages = std::max<std::int64_t>(1, WAL_CHECKPOINT_BYTES / std::max(pageSize, 512));
  sqlite3_wal_autocheckpoint(db_, static_cast<int>(pages));
  // A log that grew (one large save, or saves while another program read) is cut back to this
  // size once it has been taken in, instead of keeping its largest size for good.
  const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(WAL_SIZE_LIMIT_BYTES);
  sqlite3_exec(db_, limit.c_str(), nullptr, nullptr, nullptr);
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

Expected<std::optional<std::string>> SqliteStore::read(std::string_view key) {
  Statement stmt(db_, "SELECT value FROM key_values WHERE key = ?1");
  if (!stmt.ok() || !stmt.bind(1, key)) return Error{describe(db_, "cannot read the store")};
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return Error{describe(db_, "cannot read the store")};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  const int size = sqlite3_column_bytes(stmt.get(), 0);
  return std::optional<std::string>(std::string(text ? text : "", static_cast<size_t>(size)));
}

Expected<void> SqliteStore::execute(const char* sql, std::string_view key, const std::string_view* value) {
  // One statement outside an explicit transaction is one transaction of its own.
  Statement stmt(db_, sql);
  if (!stmt.ok() || !stmt.bind(1, key) || (value && !stmt.bind(2, *value))) {
    return Error{describe(db_, "cannot write the store")};
  }
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) return Error{describe(db_, "cannot write the store")};
  return {};
}

Expected<void> SqliteStore::write(std::string_view key, std::string_view value) {
  return execute("INSERT INTO key_values (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 key, &value);
}

Expected<void> SqliteStore::remove(std::string_view key) {
  return execute("DELETE FROM key_values WHERE key = ?1", key, nullptr);
}

Expected<void> SqliteStore::writeTransaction(const std::function<Expected<void>()>& body) {
  if (inTransaction_) return body();
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Error{describe(db_, "cannot write the store")};
  }
  inTransaction_ = true;
  Expected<void> done = [&]() -> Expected<void> {
    try {
      return body();
    } catch (...) {
      return Error{"cannot write the store: the change failed"};
    }
  }();
  if (done && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    done = Error{describe(db_, "cannot write the store")};
  }
  if (!done) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
  return done;
}

std::uint64_t SqliteStore::othersChangeMark() {
  Statement stmt(db_, "PRAGMA data_version");
  if (!stmt.ok() || sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
  return static_cast<std::uint64_t>(sqlite3_column_int64(stmt.get(), 0));
}

}  // namespace vw
