# Front door: each target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps play test bench build release clean server cluster screenshots web serve-web test-web

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-release -j $(JOBS) --target tumbleway

play: release
	./build-release/tumbleway $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-release -j $(JOBS)
	@for b in build-release/bench_*; do echo "== $$b"; $$b || exit 1; done

# The game-services server and its Redis (scripts/run-server; ARGS="--listen HOST:PORT --data DIR").
server: deps
	scripts/run-server $(ARGS)

# The same as a cluster on loopback (scripts/run-cluster; ARGS="--servers N --verifiers M --listen HOST:PORT --data DIR").
cluster: deps
	scripts/run-cluster $(ARGS)

# Redraws the pictures in docs/screenshots with the end-to-end script that makes them.
screenshots: release
	./build-release/tumbleway --headless --script tests/e2e/screenshots.tws --store :memory: --seed 1

# The browser build: emscripten and the libraries (built once, cached by version) come first. The files
# to deploy land in $(WEB_BUILD)/dist, each with a .gz and a .br beside it. Warnings are errors, as in CI's
# desktop build (one emscripten version, so the same warnings everywhere; WEB_WERROR=OFF to look past them).
WEB_BUILD ?= build-web
WEB_WERROR ?= ON
web:
	@deps=$$(scripts/build-web-deps) && deps=$$(echo "$$deps" | tail -n 1) && \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    "-DTW_WEB_DEPS=$$deps" -DTUMBLEWAY_WERROR=$(WEB_WERROR) $(WEB_CMAKE_ARGS) >/dev/null && \
	  NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) >$(WEB_BUILD)/build.log 2>&1 || \
	  { tail -n 40 $(WEB_BUILD)/build.log; echo "make web: failed; the whole log is $(WEB_BUILD)/build.log"; exit 1; }
	@tail -n 1 $(WEB_BUILD)/build.log

# Serves $(WEB_BUILD)/dist only (HOST=0.0.0.0 lets a phone on the same network in; docs/web.md).
HOST ?= 127.0.0.1
PORT ?= 8080
serve-web: web
	scripts/serve-web $(WEB_BUILD)/dist --host $(HOST) --port $(PORT)

test-web: web release
	scripts/test-web $(WEB_BUILD)/dist build-release

clean:
	rm -rf $(BUILD) build-release $(WEB_BUILD)
