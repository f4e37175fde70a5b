// The worker: reads one run's DATA on standard input, plays it and writes
// its verdict on standard output. It bounds its own memory and processor
// time before it reads a byte, so a hostile run costs this process only.
//
//   glimby-pixel-verify MEMORY_MB CPU_SECONDS
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "host/server/clock_rule.h"
#include "host/server/replay_check.h"
#include "host/server/verdict.h"

namespace {

void limit(int resource, rlim_t value) {
    const rlimit bound = {value, value};
    setrlimit(resource, &bound);
}

std::string run_id(const std::string& text) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: glimby-pixel-verify MEMORY_MB CPU_SECONDS\n", stderr);
        return 2;
    }
    // Nothing of the server's but the pipes, and no life beyond it.
    close_range(3, ~0u, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) {
        return 1;
    }
    // The sanitizers reserve far more address space than they use.
#if !defined(__SANITIZE_ADDRESS__)
    limit(RLIMIT_AS, static_cast<rlim_t>(std::strtoull(argv[1], nullptr, 10)) << 20);
#endif
    limit(RLIMIT_CPU, std::strtoull(argv[2], nullptr, 10));
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_NOFILE, 16);
    if (sodium_init() < 0) {
        return 1;
    }
    const std::string data(std::istreambuf_iterator<char>(std::cin), {});
    host::server::Verdict verdict;
    host::server::RunRecord record;
    std::string text;
    host::Error error;
    if (!host::server::check_replay(data, &record, &text, &error)) {
        verdict.refusal = error.message;
    } else {
        const host::server::Judgement judgement = host::server::judge(record);
        verdict.ranks = judgement.ranks;
        verdict.refusal = judgement.refusal;
        verdict.score = judgement.score;
        verdict.first_read = judgement.first_read;
        verdict.last_read = judgement.last_read;
        verdict.id = run_id(text);
    }
    verdict.frames = record.frames;
    std::cout << host::server::verdict_line(verdict) << std::flush;
    return std::cout ? 0 : 1;
}
