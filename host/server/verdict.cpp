/*
 * Turns a verdict into one line of JSON and back, so that it can cross a pipe between processes.
 * Writer and reader share the key names and the order within each clock read, frame before clock,
 * so a change to one needs the same change in the other.
 */
#include "host/server/verdict.h"

#include <nlohmann/json.hpp>

namespace host::server {

std::string verdict_line(const Verdict& v) {
    // Pairs that begin with a string make the outer list an object, while the clock reads, being
    // two numbers, become arrays.
    const nlohmann::json j = {{"ranks", v.ranks},
                              {"refusal", v.refusal},
                              {"id", v.id},
                              {"score", v.score},
                              {"frames", v.frames},
                              {"first_read", {v.first_read.frame, v.first_read.clock}},
                              {"last_read", {v.last_read.frame, v.last_read.clock}}};
    return j.dump() + "\n";
}

bool parse_verdict(const std::string& line, Verdict* v) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return false;
    }
    // at() throws on a missing key and get() on a wrong type. Fields read before the throw have
    // already been overwritten, so *v is to be used only after true.
    try {
        v->ranks = j.at("ranks").get<bool>();
        v->refusal = j.at("refusal").get<std::string>();
        v->id = j.at("id").get<std::string>();
        v->score = j.at("score").get<uint16_t>();
        v->frames = j.at("frames").get<uint64_t>();
        v->first_read = {j.at("first_read").at(0).get<uint64_t>(), j.at("first_read").at(1).get<uint64_t>()};
        v->last_read = {j.at("last_read").at(0).get<uint64_t>(), j.at("last_read").at(1).get<uint64_t>()};
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

}  // namespace host::server
