// Tickets: a note of the server's time that the page asks for when a
// session starts, signed (Ed25519, libsodium) so that no one else can
// write one. A run sent with a valid ticket that began within a few seconds
// of the ticket's time and ended before it was sent is marked live: its
// clock was not known before the ticket was.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/common/files/report.h"
#include "host/server/verdict.h"

namespace host::server {

// How far a live run's start may lie from its ticket's time, and how far
// its end past the moment it was sent (the player's clock and the
// server's differ a little).
constexpr int64_t ticket_start_slack_ms = 10'000;
constexpr int64_t ticket_end_slack_ms = 2'000;
// A ticket is good for this long: the longest run and then some.
constexpr int64_t ticket_life_ms = 3 * 3600 * 1000;

struct Ticket {
    int64_t issued_ms = 0;  // the server's time, ms since 1970
    std::string nonce;      // unique to the ticket, as hex: it is used once
};

class TicketSigner {
public:
    // The signing key comes from a seed shared by every process of one
    // table (Store::signing_seed).
    explicit TicketSigner(const std::string& seed);
    static std::string fresh_seed();

    std::string issue(int64_t now_ms) const;
    // False with why in *error: not base64url, the wrong size, a signature
    // not this server's, or too old.
    bool check(const std::string& ticket, int64_t now_ms, Ticket* out, Error* error) const;

private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
};

// Whether a run played as the verdict says fits its ticket's time and the
// moment it was received.
bool run_is_live(const Verdict& verdict, const Ticket& ticket, int64_t received_ms);

}  // namespace host::server
