// The tables and statements both stores use, in the SQL that SQLite and
// PostgreSQL share. Parameters are written $1, $2, ...: bound, never
// spliced.
#pragma once

namespace host::server {

// Run at every start, so each statement must do nothing when its object exists. The index has the
// sort order of select_scores_sql.
inline constexpr const char* schema_statements[] = {
    "CREATE TABLE IF NOT EXISTS runs ("
    " id TEXT PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, frames BIGINT NOT NULL,"
    " live INTEGER NOT NULL, submitted BIGINT NOT NULL, data TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS runs_by_rank ON runs (score DESC, submitted, id)",
    "CREATE TABLE IF NOT EXISTS used_tickets (nonce TEXT PRIMARY KEY, used BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS signing_key (one INTEGER PRIMARY KEY CHECK (one = 1), seed TEXT NOT NULL)",
};

// The CHECK and the primary key allow a single row, so the first seed stored stays.
inline constexpr const char* insert_seed_sql =
    "INSERT INTO signing_key (one, seed) VALUES (1, $1) ON CONFLICT (one) DO NOTHING";
inline constexpr const char* select_seed_sql = "SELECT seed FROM signing_key WHERE one = 1";
inline constexpr const char* select_exists_sql = "SELECT 1 FROM runs WHERE id = $1";
// A reused nonce is no error but changes zero rows, which is how both stores detect it.
inline constexpr const char* insert_ticket_sql =
    "INSERT INTO used_tickets (nonce, used) VALUES ($1, $2) ON CONFLICT (nonce) DO NOTHING";
inline constexpr const char* insert_run_sql =
    "INSERT INTO runs (id, name, score, frames, live, submitted, data) VALUES ($1, $2, $3, $4, $5, $6, $7)";
// Callers add 1: with scores 90, 80, 80, 70, a run of 80 has one above it and ranks 2, and 70
// ranks 4, as RANK() below gives.
inline constexpr const char* rank_of_sql = "SELECT COUNT(*) FROM runs WHERE score > $1";
// RANK() is worked out before LIMIT and OFFSET apply, so a later page still shows ranks within the
// whole table.
inline constexpr const char* select_scores_sql =
    "SELECT id, name, score, frames, live, submitted, data, RANK() OVER (ORDER BY score DESC) AS rank"
    " FROM runs ORDER BY score DESC, submitted, id LIMIT $1 OFFSET $2";
inline constexpr const char* select_run_sql =
    "SELECT id, name, score, frames, live, submitted, data FROM runs WHERE id = $1";

}  // namespace host::server
