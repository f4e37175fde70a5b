// The shared store: one PostgreSQL database for every server process, on
// one machine or many. Each request thread takes a connection of a small
// pool; a connection that failed is dropped and the next request opens
// another.
#include <pqxx/pqxx>

#include <mutex>
#include <vector>

#include "host/server/store.h"
#include "host/server/store_schema.h"

namespace host::server {

namespace {

// Reads columns by position, so the order must stay that of select_run_sql and select_scores_sql.
// The score was stored from a uint16_t, so narrowing it back loses nothing.
StoredRun stored_run(const pqxx::row& row) {
    StoredRun run;
    run.id = row[0].as<std::string>();
    run.name = row[1].as<std::string>();
    run.score = static_cast<uint16_t>(row[2].as<int>());
    run.frames = row[3].as<uint64_t>();
    run.live = row[4].as<int>() != 0;
    run.submitted_ms = row[5].as<int64_t>();
    run.data = row[6].as<std::string>();
    return run;
}

// Each operation is a job handed to with_connection, which lends it a connection for one
// transaction. Requests run side by side on different connections, and the pool grows to as many
// as were in use at once.
class PostgresStore : public Store {
    // Runs the job on an idle connection, or a new one; a connection
    // whose job failed is dropped.
    template <typename Job>
    auto with_connection(Job job) {
        // While the job runs, this local is the connection's sole owner, so an exception closes it
        // on the way out.
        std::unique_ptr<pqxx::connection> connection;
        {
            // Held just to take a connection, not while connecting or querying, so a slow query
            // does not block other requests.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                connection = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        try {
            // Connecting inside the try turns an unreachable server into a StoreError as well.
            if (!connection) {
                connection = std::make_unique<pqxx::connection>(address_);
            }
            auto result = job(*connection);
            // The job's transaction object was local to the job and is gone by now, so the
            // connection goes back with no transaction open.
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(connection));
            return result;
        } catch (const pqxx::failure& failure) {
            throw StoreError(std::string("PostgreSQL: ") + failure.what());
        } catch (const pqxx::usage_error& failure) {
            // A second handler is needed because usage_error does not derive from pqxx::failure.
            throw StoreError(std::string("PostgreSQL: ") + failure.what());
        }
    }

public:
    explicit PostgresStore(std::string address) : address_(std::move(address)) {
        with_connection([](pqxx::connection& connection) {
            pqxx::work work(connection);
            // Several processes may start at once: one creates the tables.
            work.exec("SELECT pg_advisory_xact_lock(7447001)");
            // The advisory lock lasts until the transaction ends, so a second process waits above
            // and then finds the tables already there.
            for (const char* statement : schema_statements) {
                work.exec(statement);
            }
            work.commit();
            // with_connection keeps the job's result in a variable, so a job can't return void.
            return 0;
        });
    }

    // The insert does nothing when a seed is stored, and the select then reads whichever seed won.
    // Servers that start together with different fresh seeds so end up signing with the same one.
    std::string signing_seed(const std::string& fresh) override {
        return with_connection([&](pqxx::connection& connection) {
            pqxx::work work(connection);
            work.exec_params(insert_seed_sql, fresh);
            const pqxx::row row = work.exec_params1(select_seed_sql);
            work.commit();
            return row[0].as<std::string>();
        });
    }

    // Only the path that reaches commit changes the database. The early returns destroy the
    // transaction uncommitted, which rolls it back.
    Added add(const StoredRun& run, const std::string& ticket_nonce) override {
        return with_connection([&](pqxx::connection& connection) {
            pqxx::work work(connection);
            if (!work.exec_params(select_exists_sql, run.id).empty()) {
                return Added::existed;
            }
            // No affected row means the nonce was already there. A run without a ticket comes with
            // an empty nonce and skips this step.
            if (!ticket_nonce.empty() &&
                work.exec_params(insert_ticket_sql, ticket_nonce, run.submitted_ms).affected_rows() == 0) {
                return Added::ticket_used;
            }
            // The check above can't see a run that another process has yet to commit, so the
            // insert itself has to tolerate the duplicate id.
            const pqxx::result inserted = work.exec_params(
                std::string(insert_run_sql) + " ON CONFLICT (id) DO NOTHING", run.id, run.name, int{run.score},
                static_cast<int64_t>(run.frames), run.live ? 1 : 0, run.submitted_ms, run.data);
            if (inserted.affected_rows() == 0) {
                // Another process stored it in the meantime.
                return Added::existed;
            }
            work.commit();
            return Added::added;
        });
    }

    uint64_t rank_of(uint16_t score) override {
        return with_connection([&](pqxx::connection& connection) {
            pqxx::read_transaction work(connection);
            return work.exec_params1(rank_of_sql, int{score})[0].as<uint64_t>() + 1;
        });
    }

    std::vector<RankedRun> scores(uint64_t limit, uint64_t offset) override {
        return with_connection([&](pqxx::connection& connection) {
            pqxx::read_transaction work(connection);
            std::vector<RankedRun> out;
            for (const pqxx::row& row :
                 work.exec_params(select_scores_sql, static_cast<int64_t>(limit), static_cast<int64_t>(offset))) {
                // The rank is column 7, after the seven columns that stored_run reads.
                out.push_back({row[7].as<uint64_t>(), stored_run(row)});
            }
            return out;
        });
    }

    std::optional<StoredRun> run(const std::string& id) override {
        // The return type is spelled out because the two returns, nullopt and a StoredRun, would
        // not deduce to one type.
        return with_connection([&](pqxx::connection& connection) -> std::optional<StoredRun> {
            pqxx::read_transaction work(connection);
            const pqxx::result rows = work.exec_params(select_run_sql, id);
            if (rows.empty()) {
                return std::nullopt;
            }
            return stored_run(rows[0]);
        });
    }

    // A dead idle connection gives false once and is dropped by the failure; a later check tries
    // another or connects anew.
    bool healthy() override {
        try {
            return with_connection([](pqxx::connection& connection) {
                pqxx::nontransaction work(connection);
                work.exec("SELECT 1");
                return true;
            });
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    const std::string address_;
    std::mutex mutex_;
    // Guarded by mutex_. Holds just the connections not in use; the last one returned is the first
    // taken.
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

// The constructor connects and creates the tables, so a bad address throws StoreError here, not at
// the first request.
std::unique_ptr<Store> open_postgres_store(const std::string& address) {
    return std::make_unique<PostgresStore>(address);
}

}  // namespace host::server
