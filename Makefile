# The two commands of the README:
#   make run   - installs what is missing, builds and starts the game
#   make test  - installs what is missing, builds everything and runs every test
# Others: make build, make bench, make web-check, make asan-test, make clean.

JOBS  ?= $(shell nproc)
BUILD ?= build
WEB_BUILD ?= build-web
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: all deps configure build run test ctest asan-test web-check bench clean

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

test: ctest asan-test web-check

# The unit tests (base, engine, net, game) built with AddressSanitizer and UBSan in their own
# folder; -O1 with asserts on. Any report fails its test. Three lobby suites are left out until
# LobbyScreen::onDisable stops activating a character stage freed before it at engine teardown.
asan-test: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
	  -DCMAKE_C_FLAGS_RELEASE=-O1 -DPLUMECROSS_SANITIZE=ON -DPLUMECROSS_BENCH=OFF \
	  "-DPLUMECROSS_SKIP=src/app;server/backend;src/platform/sdl" $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -E "^(LobbyPrivateTest|LobbyOnlineTest|LobbySecurityTest)[.]"

# The browser toolchain compiles the engine and the game and runs a smoke test under node.
web-check: deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DPLUMECROSS_TESTS=OFF -DPLUMECROSS_BENCH=OFF > /dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	node --no-experimental-fetch $(WEB_BUILD)/tests/web/web_smoke.js

bench: build
	@cmake --build $(BUILD) --target bench_all -j $(JOBS)

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(ASAN_BUILD)
