// The embedded store: one SQLite file in write-ahead-log mode, synced at
// every commit, so a run answered 201 survives a crash of the server or of
// the machine.
#include <sqlite3.h>

#include <mutex>

#include "host/server/store.h"
#include "host/server/store_schema.h"

namespace host::server {

namespace {

// Owns one prepared statement and finalises it when destroyed. bind returns the statement itself,
// so a temporary can be prepared, bound and stepped in one expression and is finalised at the end
// of it. Parameters count from 1, columns from 0.
class Statement {
public:
    // When this throws, the destructor does not run, but a failed prepare leaves no statement to
    // finalise.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text need not
        // outlive it.
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, int64_t value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
        return false;
    }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) {
        // The text must be fetched before its length, since fetching it may convert the value and
        // change the byte count. A NULL column reads as an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes == nullptr ? std::string()
                                : std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }

private:
    void check(int result) {
        if (result != SQLITE_OK) {
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Reads seven columns from `first` on, in the order both run queries select them.
StoredRun stored_run(Statement& row, int first) {
    StoredRun run;
    run.id = row.text(first);
    run.name = row.text(first + 1);
    run.score = static_cast<uint16_t>(row.integer(first + 2));
    run.frames = static_cast<uint64_t>(row.integer(first + 3));
    run.live = row.integer(first + 4) != 0;
    run.submitted_ms = row.integer(first + 5);
    run.data = row.text(first + 6);
    return run;
}

// One connection serves all threads. It is opened with SQLITE_OPEN_NOMUTEX, so SQLite does no
// locking of its own for it, and each operation holds mutex_ from start to end. That also keeps
// another thread's statements out of an open transaction.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed. The message is copied first because closing frees it.
            const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the SQLite file " + path + ": " + why);
        }
        // Waits up to five seconds for another connection's lock before failing as busy. Set
        // first, so the statements below wait too.
        sqlite3_busy_timeout(db_, 5000);
        execute("PRAGMA journal_mode=WAL");
        // Unlike WAL mode, which the file remembers, this setting belongs to the connection and is
        // needed at every open.
        execute("PRAGMA synchronous=FULL");
        for (const char* statement : schema_statements) {
            execute(statement);
        }
    }
    ~SqliteStore() override { sqlite3_close(db_); }

    std::string signing_seed(const std::string& fresh) override {
        std::lock_guard lock(mutex_);
        // The temporary is finalised at the semicolon, and outside a transaction the insert
        // commits by itself. It does nothing when a seed is already stored.
        Statement(db_, insert_seed_sql).bind(1, fresh).step();
        Statement select(db_, select_seed_sql);
        if (!select.step()) {
            throw StoreError("SQLite: no signing key stored");
        }
        return select.text(0);
    }

    Added add(const StoredRun& run, const std::string& ticket_nonce) override {
        std::lock_guard lock(mutex_);
        // IMMEDIATE takes the write lock now, so no other process can write between the checks and
        // the inserts below.
        execute("BEGIN IMMEDIATE");
        try {
            // The statement is finalised with the condition, before COMMIT. Nothing was written
            // yet, so the commit just ends the transaction.
            if (Statement(db_, select_exists_sql).bind(1, run.id).step()) {
                execute("COMMIT");
                return Added::existed;
            }
            if (!ticket_nonce.empty()) {
                Statement(db_, insert_ticket_sql).bind(1, ticket_nonce).bind(2, run.submitted_ms).step();
                // Zero changes means the nonce conflicted with a stored one. This must directly
                // follow the insert, as it counts the latest one's rows.
                if (sqlite3_changes(db_) == 0) {
                    execute("ROLLBACK");
                    return Added::ticket_used;
                }
            }
            // No conflict clause is needed: the write lock has been held since the id was looked
            // up, so it can't have appeared since.
            Statement(db_, insert_run_sql)
                .bind(1, run.id)
                .bind(2, run.name)
                .bind(3, int64_t{run.score})
                .bind(4, static_cast<int64_t>(run.frames))
                .bind(5, int64_t{run.live ? 1 : 0})
                .bind(6, run.submitted_ms)
                .bind(7, run.data)
                .step();
            execute("COMMIT");
        } catch (const StoreError&) {
            // Called directly with its result ignored: execute could throw here and replace the
            // first error, for instance when SQLite has already rolled back by itself.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return Added::added;
    }

    uint64_t rank_of(uint16_t score) override {
        std::lock_guard lock(mutex_);
        Statement count(db_, rank_of_sql);
        // COUNT(*) yields exactly one row even for an empty table, so the result of step needs no
        // check.
        count.bind(1, int64_t{score}).step();
        return static_cast<uint64_t>(count.integer(0)) + 1;
    }

    std::vector<RankedRun> scores(uint64_t limit, uint64_t offset) override {
        std::lock_guard lock(mutex_);
        Statement select(db_, select_scores_sql);
        select.bind(1, static_cast<int64_t>(limit)).bind(2, static_cast<int64_t>(offset));
        std::vector<RankedRun> out;
        while (select.step()) {
            // Column 7 is the rank, after the seven columns of the run.
            out.push_back({static_cast<uint64_t>(select.integer(7)), stored_run(select, 0)});
        }
        return out;
    }

    std::optional<StoredRun> run(const std::string& id) override {
        std::lock_guard lock(mutex_);
        Statement select(db_, select_run_sql);
        select.bind(1, id);
        if (!select.step()) {
            return std::nullopt;
        }
        return stored_run(select, 0);
    }

    bool healthy() override {
        std::lock_guard lock(mutex_);
        // Reports a failure as false without throwing, and waits its turn on the mutex behind any
        // operation in progress.
        return sqlite3_exec(db_, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    // For SQL without parameters; rows it yields, such as the journal mode's answer, are dropped.
    void execute(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied and then released with sqlite3_free
            // before the throw.
            const std::string why = message != nullptr ? message : "unknown error";
            sqlite3_free(message);
            throw StoreError("SQLite: " + why);
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite_store(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace host::server
