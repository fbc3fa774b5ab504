# The two commands of the README:
#   make run   - installs what is missing, builds and starts the game
#   make test  - installs what is missing, builds everything and runs every test
# Others: make build, make bench, make asan-test, make clean; the browser build: make web,
# make web-run, make web-check, make web-test, make web-bench.

JOBS  ?= $(shell nproc)
BUILD ?= build
WEB_BUILD ?= build-web
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
ARGS ?=
# make test starts the sanitizer build once this target is done.
ASAN_AFTER ?=

.PHONY: all deps configure build run test ctest asan-test web web-run web-check web-test web-bench bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/plumecross $(ARGS)

ctest: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# make test: the main and the browser builds at once, then the sanitizer build beside the tests
# of both (servers, browsers and races paced by the wall clock leave it the CPU they do not
# use), then the sanitizer tree's tests, so a two-core machine stays busy to the end. Each part's
# output is printed whole when the part ends (make -O).
test:
	@$(MAKE) --no-print-directory -O -j4 ctest web-check web-test asan-test ASAN_AFTER=build

# The unit tests (base, engine, net, game) built with AddressSanitizer and UBSan in their own
# folder; -O1 with asserts on; only the test programs (pc_tests) are built. Any report fails its
# test. The fuzzers (sanitized too) and the renderer's tests run from the main build only.
asan-test: deps $(ASAN_AFTER)
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
	  -DCMAKE_C_FLAGS_RELEASE=-O1 -DPLUMECROSS_SANITIZE=ON -DPLUMECROSS_BENCH=OFF \
	  "-DPLUMECROSS_SKIP=src/app;server/backend;src/platform/sdl;src/render;fuzz" \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(ASAN_BUILD) --target pc_tests -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# The browser build (build-web/web/): Debian's emscripten, and SDL2 built once from Debian's own
# source package into ~/.cache/plumecross (tools/build-web-sdl2.sh). `web` builds the game
# only; web-check adds the node smoke test. ccache is its launcher when installed (WEB_LAUNCHER=
# for none).
WEB_LAUNCHER ?= $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
web: deps
	@sdl2="$$(bash tools/build-web-sdl2.sh)" && NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DPLUMECROSS_TESTS=OFF -DPLUMECROSS_BENCH=OFF \
	  -DPLUMECROSS_WEB_SDL2="$$sdl2" \
	  $(WEB_LAUNCHER) > /dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) --target plumecross -j $(JOBS)

# Serves the browser build on 127.0.0.1 (the backend under /play/, the room service with its
# WebSocket listener) and prints the address to open.
web-run: web build
	@bash tools/web-run.sh $(BUILD) $(WEB_BUILD)

# The engine and the game under node, then the game in headless Chromium.
web-check: web
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) --target web_smoke -j $(JOBS)
	node --no-experimental-fetch $(WEB_BUILD)/tests/web/web_smoke.js

web-test: web build
	bash tests/web/run_web_tests.sh $(WEB_BUILD)/web $(BUILD)/server/backend/plumecross-backend \
	  $(BUILD)/server/rooms/plumecross-rooms $(BUILD)/src/app/plumecross $(BUILD)/web-test-shots

web-bench: web build
	bash bench/web/run_web_bench.sh $(WEB_BUILD)/web $(BUILD)/server/backend/plumecross-backend \
	  $(BUILD)/server/rooms/plumecross-rooms

bench: build
	@cmake --build $(BUILD) --target bench_all -j $(JOBS)

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(ASAN_BUILD)
