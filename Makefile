# Thin wrapper over CMake. Every target installs the Debian packages it needs
# first (see tools/ensure-deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS := replay_fuzzer game_fuzzer

.PHONY: build run test native-test asan-test fuzz-short private-checkout-test cross-test bench fuzz web web-serve web-test package package-test server-package server-package-test web-dist clean

build:
	@tools/ensure-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/glimby-pixel

# Every test, in the normal build and again under the sanitizers, and the
# checks around them. Every stage runs, whatever the ones before did; then
# tools/run-stages.sh prints a table of them and fails if any failed. CTest
# says only that a test was skipped, show_skips.sh why.
TEST_STAGES := native-test private-checkout-test cross-test package-test asan-test \
  fuzz-short web-test web-dist server-package-test

test:
	@tools/ensure-deps.sh build test package cross
	@MAKE="$(MAKE)" tools/run-stages.sh $(BUILD)/test-stages $(TEST_STAGES)

native-test:
	@tools/ensure-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	tests/show_skips.sh $(BUILD); exit $$status

asan-test:
	@tools/ensure-deps.sh build test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBY_SANITIZE=ON -DGLIMBY_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@status=0; ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	tests/show_skips.sh $(ASAN_BUILD); exit $$status

fuzz-short:
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

# The whole CTest suite once more, from a copy of the checkout (its files,
# not its builds) in a private directory (mode 0700, as root's home or one
# from mktemp -d) under a name with a blank in it: nothing may depend on
# where the checkout lives, and the tests that run the program as the user
# nobody when run as root (tests/unprivileged.h) must still find a place
# that user can enter.
private-checkout-test:
	@tools/ensure-deps.sh build test
	@set -e; private=$$(mktemp -d); trap 'rm -rf "$$private"' EXIT; \
	checkout="$$private/glimby pixel"; mkdir "$$checkout"; \
	tar -c --exclude='./build*' --exclude=./dist --exclude=node_modules --exclude=./.git . | tar -x -C "$$checkout"; \
	echo "a copy of the checkout in $$checkout, in a directory of mode $$(stat -c %a "$$private")"; \
	cmake -S "$$checkout" -B "$$checkout/build" -DCMAKE_BUILD_TYPE=Release -DGLIMBY_WERROR=ON; \
	cmake --build "$$checkout/build" -j $(JOBS); \
	status=0; ctest --test-dir "$$checkout/build" --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	tests/show_skips.sh "$$checkout/build"; exit $$status

# The window-less runner for armhf, s390x and arm64 (Debian's cross
# compilers, the table CRC and on arm64 PMULL, no libraries), run under
# qemu-user on the hand-written and long random replays: every frame log,
# recording and save file must be the native program's, byte for byte, and
# every updated CRC the whole picture's.
CROSS_BUILD := build-cross

cross-test: build
	@tools/ensure-deps.sh cross
	tools/cross_check.sh $(BUILD)/glimby-pixel $(CROSS_BUILD)

# The libFuzzer targets (clang), each run for FUZZ_SECONDS. New inputs go to
# $(FUZZ_BUILD)/corpus, crashing ones to $(FUZZ_BUILD)/crashes; the seeds in
# fuzz/corpus are only read. A target's temporary files go to
# $(FUZZ_BUILD)/tmp, which must be empty again after its run.
fuzz:
	@tools/ensure-deps.sh build fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	@for f in $(FUZZERS); do \
	  rm -rf $(FUZZ_BUILD)/tmp; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/crashes/$$f $(FUZZ_BUILD)/tmp || exit 1; \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  TMPDIR="$(CURDIR)/$(FUZZ_BUILD)/tmp" $(FUZZ_BUILD)/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$f/ $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f \
	    2>$(FUZZ_BUILD)/$$f.log || { tail -n 60 $(FUZZ_BUILD)/$$f.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' $(FUZZ_BUILD)/$$f.log; \
	  if [ -n "$$(ls -A $(FUZZ_BUILD)/tmp)" ]; then \
	    echo "$$f left temporary files behind:"; ls -A $(FUZZ_BUILD)/tmp | head; exit 1; fi; \
	done

# The frame's costs against the copy floor (median of 5 runs each, run
# interleaved so that a change in the machine's load hits them alike), the
# viewer's seeks over an hour's run, then the headless runner's frames per
# second over a long flight replay, the images a second of --dump-frames,
# the leaderboard taking 2000 runs 64 at a time through a kill -9, and the
# page checking a share link with &fast in Chromium, Firefox ESR and
# WebKitGTK. Each bench runs with a home of its own (the scripts and the web
# harness make theirs); the start-up is measured against a build without
# the window.
WINDOWLESS_BUILD := build-windowless
bench: build tests/web/node_modules/.package-lock.json
	@tools/ensure-deps.sh test
	cmake -S . -B $(WINDOWLESS_BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_WINDOW=OFF -DGLIMBY_TESTS=OFF
	cmake --build $(WINDOWLESS_BUILD) -j $(JOBS) --target glimby-pixel
	bench/in_own_home.sh ./$(BUILD)/glimby-bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true
	bench/in_own_home.sh ./$(BUILD)/glimby-viewer-bench --benchmark_repetitions=3 --benchmark_display_aggregates_only=true
	bench/headless_fps.sh $(BUILD)/glimby-pixel
	bench/start_time.sh $(BUILD)/glimby-pixel $(WINDOWLESS_BUILD)/glimby-pixel
	bench/dump_rate.sh $(BUILD)/glimby-pixel
	bench/in_own_home.sh bench/server_load.py $(BUILD)/glimby-pixel-server 2000 64
	$(MAKE) --no-print-directory web
	node bench/web_fast.mjs $(WEB_SITE) $(BUILD)/glimby-pixel

# The web page with Debian's emscripten. Everything the page serves, and
# only that, goes to $(WEB_SITE): index.html, the .js and .wasm it loads, the
# manifest, the icons and the service worker. The icons are drawn by the
# native icon writer, the manifest's screenshot by the native program, both
# built first. Debian's emscripten keeps its JavaScript
# modules in /usr/share/nodejs, where a Node.js from elsewhere does not look.
WEB_BUILD := build-web
WEB_SITE := $(WEB_BUILD)/site
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000

web:
	@tools/ensure-deps.sh build web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target glimby-icon-writer glimby-pixel
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DGLIMBY_ICON_WRITER="$(abspath $(BUILD))/glimby-icon-writer" \
	  -DGLIMBY_NATIVE_PROGRAM="$(abspath $(BUILD))/glimby-pixel"
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	@echo "Serving $(WEB_SITE) at http://localhost:$(WEB_PORT)/ (Ctrl-C to stop)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_SITE)

# The page in Chromium, Firefox ESR and WebKitGTK, checked against the
# native headless runner; playwright-core comes from npm, pinned.
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

# The web build comes after the native one, as both build in $(BUILD).
web-test: build tests/web/node_modules/.package-lock.json
	@tools/ensure-deps.sh test
	$(MAKE) --no-print-directory web
	timeout 900 node tests/web/web_test.mjs $(WEB_SITE) $(BUILD)/glimby-pixel

# What is handed out: the Debian package and the web page's archive, both in
# $(DIST)/ and named with the version of CMakeLists.txt's project().
DIST := dist
VERSION := $(shell sed -n 's/^project.glimby_pixel VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
DEB := $(DIST)/glimby-pixel_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb

# The Debian package, from a build tree of its own configured the way Debian
# builds games: the program in /usr/games, the hardening flags of
# dpkg-buildflags. CPack strips the program and asks dpkg-shlibdeps for the
# dependencies.
PACKAGE_BUILD := build-deb
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

package:
	@test -n "$(VERSION)" || { echo "no VERSION in project() of CMakeLists.txt" >&2; exit 1; }
	@tools/ensure-deps.sh build package
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	mkdir -p $(DIST)
	cp $(PACKAGE_BUILD)/$(notdir $(DEB)) $(DEB)
	@echo "Install it with:  sudo apt install ./$(DEB)"

# lintian, the desktop entry, the metadata, the manual page, and the program
# unpacked from the package playing a replay like the normal build's.
# The leaderboard server's package: the server, its worker, the service, the
# manual page, the documents and the page it serves.
SERVER_PACKAGE_BUILD := build-deb-server
SERVER_DEB := $(DIST)/glimby-pixel-server_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb

server-package: web
	@tools/ensure-deps.sh build package
	cmake -S . -B $(SERVER_PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DGLIMBY_TESTS=OFF \
	  -DGLIMBY_SERVER_PACKAGE=ON -DGLIMBY_SERVER_SITE="$(CURDIR)/$(WEB_SITE)" -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)"
	cmake --build $(SERVER_PACKAGE_BUILD) -j $(JOBS) --target glimby-pixel-server glimby-pixel-verify glimby-server-manual
	cd $(SERVER_PACKAGE_BUILD) && cpack -G DEB
	mkdir -p $(DIST)
	cp $(SERVER_PACKAGE_BUILD)/glimby-pixel-server_*.deb $(SERVER_DEB)
	@echo "$(SERVER_DEB)"

# lintian, the unit, the manual page, and the server unpacked from the
# package serving and ranking a run.
server-package-test: server-package
	packaging/check-server-package.sh $(SERVER_DEB)

package-test: package build
	packaging/check-package.sh $(DEB) $(BUILD)/glimby-pixel tests/replays/first_run.replay

# The web page's served folder as one archive for any static web server,
# unpacking to glimby-pixel-web-VERSION/.
web-dist: web
	@test -n "$(VERSION)" || { echo "no VERSION in project() of CMakeLists.txt" >&2; exit 1; }
	mkdir -p $(DIST)
	tar -czf $(DIST)/glimby-pixel-web-$(VERSION).tar.gz --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
	  --sort=name --transform 's,^\.,glimby-pixel-web-$(VERSION),' -C $(WEB_SITE) .
	@echo "$(DIST)/glimby-pixel-web-$(VERSION).tar.gz"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWLESS_BUILD) build-web build-fuzz $(PACKAGE_BUILD) $(CROSS_BUILD)-* $(DIST)
