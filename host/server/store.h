// Where the ranked runs are kept: one SQLite file for a server alone, or a
// PostgreSQL table that any number of server processes share. Both answer
// the same questions; every value goes in as a bound parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::server {

struct StoredRun {
    std::string id;
    std::string name;
    uint16_t score = 0;
    uint64_t frames = 0;
    bool live = false;
    int64_t submitted_ms = 0;  // when it was stored, ms since 1970
    std::string data;          // the share link's DATA as it was sent
};

struct RankedRun {
    uint64_t rank = 0;  // 1 for the best; runs of one score share a rank
    StoredRun run;
};

// The store could not be reached or refused a statement.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Store {
public:
    virtual ~Store() = default;

    // The seed of the tickets' signing key: the one stored, or `fresh`
    // when none was yet (then stored).
    virtual std::string signing_seed(const std::string& fresh) = 0;

    enum class Added { added, existed, ticket_used };
    // Stores the run, and the ticket's nonce as used when it has one, in
    // one transaction: it is durable when this returns `added`. A run of
    // that id already stored is `existed` (and the ticket stays unused); a
    // used ticket is `ticket_used`, and nothing is stored.
    virtual Added add(const StoredRun& run, const std::string& ticket_nonce) = 0;
    // The rank a run of this score and time has among those stored.
    virtual uint64_t rank_of(uint16_t score) = 0;
    // Best first: higher scores, then the earlier submitted.
    virtual std::vector<RankedRun> scores(uint64_t limit, uint64_t offset) = 0;
    virtual std::optional<StoredRun> run(const std::string& id) = 0;
    // Whether the store answers.
    virtual bool healthy() = 0;
};

// A postgresql:// (or postgres://) address opens PostgreSQL, anything else
// is the path of a SQLite file. Throws StoreError.
std::unique_ptr<Store> open_store(const std::string& address);
std::unique_ptr<Store> open_sqlite_store(const std::string& path);
std::unique_ptr<Store> open_postgres_store(const std::string& address);

}  // namespace host::server
