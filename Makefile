# Front door: each target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps play test bench build release clean server screenshots web serve-web test-web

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

# Redraws the pictures in docs/screenshots with the end-to-end script that makes them.
screenshots: release
	./build-release/tumbleway --headless --script tests/e2e/screenshots.tws --store :memory: --seed 1

# The browser build: emscripten and the libraries (built once, cached by version) come first.
WEB_BUILD ?= build-web
web:
	@deps=$$(scripts/build-web-deps) && deps=$$(echo "$$deps" | tail -n 1) && \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    "-DTW_WEB_DEPS=$$deps" $(WEB_CMAKE_ARGS) >/dev/null && \
	  NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

serve-web: web
	@echo "serving $(WEB_BUILD) on http://127.0.0.1:8080/"
	cd $(WEB_BUILD) && python3 -m http.server --bind 127.0.0.1 8080

test-web: web release
	scripts/test-web $(WEB_BUILD) build-release

clean:
	rm -rf $(BUILD) build-release $(WEB_BUILD)
