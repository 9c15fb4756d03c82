# The two set-up commands: `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null)

.PHONY: run test deps build-% test-% format format-check fuzz bench clean

deps:
	@scripts/install-deps

run: deps build-release
	./build/release/src/quiverlen $(ARGS)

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
	cmake --build --preset fuzz -j $(JOBS) --target json_fuzz --target codec_fuzz
	scripts/run-fuzz $(FUZZ_SECONDS)

bench: deps build-bench
	./build/bench/bench/json_bench

clean:
	rm -rf build
