# Thin wrapper around CMake: `make` builds, `make run` shows the show, `make test` runs every test.
BUILD    ?= build
SANITIZE ?= build-sanitize
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 5
# The end-to-end tests mostly wait on a real clock, so run a few at once even on two cores.
CTEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -lt 4 ] && n=4; echo $$n)

.PHONY: all build run test test-plain test-sanitize fuzz bench deps tidy format format-check clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(SANITIZE)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DCPUSHOW_SANITIZE=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/cpushow

# Every test: the plain build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target, clang-tidy and
# the formatting check.
test: test-plain test-sanitize fuzz tidy format-check

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

test-sanitize: deps $(SANITIZE)/CMakeCache.txt
	cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(CTEST_JOBS)

fuzz: deps
	scripts/fuzz.sh $(FUZZ_SECONDS)

# The benchmarks print their figures; they are not tests and pass or fail on nothing.
bench: build
	$(BUILD)/renderer_bench
	$(BUILD)/terminal_run_bench

# clang-tidy over every source file, in parallel; any finding fails.
tidy: build
	git ls-files 'src/*.cpp' | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet 2>/dev/null

format:
	clang-format -i $(shell git ls-files '*.cpp' '*.hpp')

format-check:
	@clang-format --dry-run -Werror $(shell git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(SANITIZE) build-fuzz
