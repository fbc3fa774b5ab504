# The two commands of the README:
#   make run   - installs what is missing, builds and starts the game
#   make test  - installs what is missing, builds everything and runs every test
# Others: make build, make bench, make web-check, make clean.

JOBS  ?= $(shell nproc)
BUILD ?= build
WEB_BUILD ?= build-web
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: all deps configure build run test ctest web-check bench clean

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

test: ctest web-check

# The browser toolchain compiles the engine and the game and runs a smoke test under node.
web-check: deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DPLUMECROSS_TESTS=OFF -DPLUMECROSS_BENCH=OFF > /dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	node --no-experimental-fetch $(WEB_BUILD)/tests/web/web_smoke.js

bench: build
	@cmake --build $(BUILD) --target bench_all -j $(JOBS)

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
