# Thin wrapper over CMake. Every target installs the Debian packages it needs
# first (see tools/ensure-deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS := replay_fuzzer game_fuzzer

.PHONY: build run test bench fuzz web web-serve web-test clean

build:
	@tools/ensure-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_WITH_SDL=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/glimby-pixel

# Every test, in the normal build and again under the sanitizers.
test:
	@tools/ensure-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_WITH_SDL=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBY_SANITIZE=ON -DGLIMBY_WITH_SDL=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10; \
	else echo "clang++ not found: skipping the short fuzz run"; fi
	$(MAKE) --no-print-directory web-test

# The libFuzzer targets (clang), each run for FUZZ_SECONDS. New inputs go to
# $(FUZZ_BUILD)/corpus, crashing ones to $(FUZZ_BUILD)/crashes; the seeds in
# fuzz/corpus are only read.
fuzz:
	@tools/ensure-deps.sh build fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/crashes/$$f || exit 1; \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$f/ $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f \
	    2>$(FUZZ_BUILD)/$$f.log || { tail -n 60 $(FUZZ_BUILD)/$$f.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' $(FUZZ_BUILD)/$$f.log; \
	done

# The frame's costs against the copy floor (median of 5 runs each, run
# interleaved so that a change in the machine's load hits them alike), then the
# headless runner's frames per second over a long flight replay, and the
# images a second of --dump-frames.
bench: build
	./$(BUILD)/glimby-bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true
	bench/headless_fps.sh $(BUILD)/glimby-pixel
	bench/dump_rate.sh $(BUILD)/glimby-pixel

# The web page with Debian's emscripten: build-web/index.html with the .js
# and .wasm it loads. Debian's emscripten keeps its JavaScript modules in
# /usr/share/nodejs, where a Node.js from elsewhere does not look.
WEB_BUILD := build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000

web:
	@tools/ensure-deps.sh web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	@echo "Serving the game at http://localhost:$(WEB_PORT)/ (Ctrl-C to stop)"
	cd $(WEB_BUILD) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The page in headless Chromium (the one on PATH), checked against the
# native headless runner; playwright-core comes from npm, pinned.
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

web-test: build web tests/web/node_modules/.package-lock.json
	@tools/ensure-deps.sh test
	timeout 300 node tests/web/web_test.mjs $(WEB_BUILD) $(BUILD)/glimby-pixel

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-web build-fuzz
