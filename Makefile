# The set-up commands: `make run`, `make test`, and `make deb` for a Debian package.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null)

.PHONY: run test deb deps build-% test-% format format-check fuzz bench clean

deps:
	@scripts/install-deps

run: deps build-release
	./build/release/src/quiverlen $(ARGS)

# The release build as a Debian package, installed with apt: build/release/quiverlen_<version>_<arch>.deb
deb: deps build-release
	cd build/release && cpack -G DEB

test: deps build-ci build-asan build-tsan format-check test-ci test-asan test-tsan fuzz

build-%:
	@cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

test-%: build-%
	ctest --preset $*

format:
	clang-format-14 -i $(SOURCES)

format-check:
	clang-format-14 --dry-run --Werror $(SOURCES)

fuzz:
	@cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target json_fuzz --target json_differential_fuzz --target codec_fuzz
	scripts/run-fuzz $(FUZZ_SECONDS)

bench: deps build-bench
	./build/bench/bench/json_bench

clean:
	rm -rf build
