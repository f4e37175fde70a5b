# Thin wrapper over CMake. Every target installs the Debian packages it needs
# first (see tools/ensure-deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan

.PHONY: build run test bench fuzz web web-serve clean

build:
	@tools/ensure-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/glimby-pixel

# Every test, in the normal build and again under the sanitizers.
test:
	@tools/ensure-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBY_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The frame's costs against the copy floor (median of 5 runs each), then the
# headless runner's frames per second over a long flight replay.
bench: build
	./$(BUILD)/glimby-bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true
	bench/headless_fps.sh $(BUILD)/glimby-pixel

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-web build-fuzz
