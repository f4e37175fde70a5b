/*
 * Issues signed time notes and later judges whether a run fits one. A ticket is the base64url text
 * of 8 time bytes, 16 random bytes and a 64-byte signature over those 24, so the server need not
 * store what it issued. A run's verdict and its checked ticket then meet in run_is_live, which
 * compares the player's clock with the ticket's time.
 */
#include "host/server/tickets.h"

#include <cstring>

namespace host::server {

namespace {

constexpr size_t nonce_bytes = 16;
constexpr size_t note_bytes = 8 + nonce_bytes;
constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// A frame at the handheld's rate, in milliseconds: 4481136000 / 268111856.
constexpr double frame_ms = 4481136000.0 / 268111856.0;

}  // namespace

TicketSigner::TicketSigner(const std::string& seed) {
    std::array<unsigned char, crypto_sign_SEEDBYTES> bytes{};
    sodium_hex2bin(bytes.data(), bytes.size(), seed.data(), seed.size(), nullptr, nullptr, nullptr);
    // The key pair follows from the seed alone, so signers built from the same seed accept each
    // other's tickets.
    crypto_sign_seed_keypair(public_key_.data(), secret_key_.data(), bytes.data());
    sodium_memzero(bytes.data(), bytes.size());
}

std::string TicketSigner::fresh_seed() {
    unsigned char bytes[crypto_sign_SEEDBYTES];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string TicketSigner::issue(int64_t now_ms) const {
    unsigned char signed_note[note_bytes + crypto_sign_BYTES];
    const uint64_t time = static_cast<uint64_t>(now_ms);
    // The time goes in lowest byte first whatever the machine's byte order, and check reads it
    // back the same way: 258 becomes 2, 1, then six zeros.
    for (int i = 0; i < 8; i++) {
        signed_note[i] = static_cast<unsigned char>(time >> (8 * i));
    }
    randombytes_buf(signed_note + 8, nonce_bytes);
    crypto_sign_detached(signed_note + note_bytes, nullptr, signed_note, note_bytes, secret_key_.data());
    char text[sodium_base64_ENCODED_LEN(sizeof signed_note, variant)];
    sodium_bin2base64(text, sizeof text, signed_note, sizeof signed_note, variant);
    return text;
}

// The steps run in order: the size must match before the signature is looked at, and the signature
// must hold before the time is believed. An expired ticket still leaves its time and nonce in
// *out. Nothing here remembers nonces.
bool TicketSigner::check(const std::string& ticket, int64_t now_ms, Ticket* out, Error* error) const {
    unsigned char signed_note[note_bytes + crypto_sign_BYTES];
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(signed_note, sizeof signed_note, ticket.data(), ticket.size(), nullptr, &length, &end,
                          variant) != 0 ||
        end != ticket.data() + ticket.size() || length != sizeof signed_note) {
        error->message = "the ticket is not one of this server's";
        return false;
    }
    if (crypto_sign_verify_detached(signed_note + note_bytes, signed_note, note_bytes, public_key_.data()) != 0) {
        error->message = "the ticket's signature is not this server's";
        return false;
    }
    uint64_t time = 0;
    for (int i = 0; i < 8; i++) {
        time |= static_cast<uint64_t>(signed_note[i]) << (8 * i);
    }
    out->issued_ms = static_cast<int64_t>(time);
    char hex[nonce_bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, signed_note + 8, nonce_bytes);
    out->nonce = hex;
    // A ticket may be up to 2 seconds ahead of now_ms, and one exactly three hours old still
    // passes.
    if (out->issued_ms > now_ms + ticket_end_slack_ms || now_ms - out->issued_ms > ticket_life_ms) {
        error->message = "the ticket has expired";
        return false;
    }
    return true;
}

// Each end is worked out from the clock read nearest to it. A frame lasts about 16.714 ms, so a
// first read at frame 60 puts the start about 1003 ms before that read's clock. The last read's
// frame must not exceed verdict.frames, as the subtraction is unsigned.
bool run_is_live(const Verdict& verdict, const Ticket& ticket, int64_t received_ms) {
    // Where the first frame and the last fall on the player's clock, had
    // they all come at the handheld's rate.
    const double start =
        static_cast<double>(verdict.first_read.clock) - static_cast<double>(verdict.first_read.frame) * frame_ms;
    const double end = static_cast<double>(verdict.last_read.clock) +
                       static_cast<double>(verdict.frames - verdict.last_read.frame) * frame_ms;
    const double issued = static_cast<double>(ticket.issued_ms);
    return start >= issued - ticket_start_slack_ms && start <= issued + ticket_start_slack_ms &&
           end <= static_cast<double>(received_ms + ticket_end_slack_ms);
}

}  // namespace host::server
