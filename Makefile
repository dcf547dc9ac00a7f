# Thin wrapper around CMake: `make` builds the program, `make run` shows the
# show, `make test` runs every test, `make package` makes the Debian packages.
# Each installs what it needs first (scripts/install-deps.sh), and the build
# steps keep their output in logs under the build folder, shown on failure.
BUILD    ?= build
SANITIZE ?= build-sanitize
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 5
# The end-to-end tests mostly wait on a real clock, so run a few at once even on two cores.
CTEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -lt 4 ] && n=4; echo $$n)
MAKEFLAGS += --no-print-directory
QUIETLY = scripts/quietly.sh
# The sources, found in the folders they live in rather than asked of git:
# a tree unpacked from a tarball has no git to ask.
SOURCE_FOLDERS = src tests bench fuzz tools
SOURCES = $(shell find $(SOURCE_FOLDERS) -name '*.[ch]pp' 2>/dev/null | LC_ALL=C sort)
PROGRAM_SOURCES = $(filter src/%.cpp,$(SOURCES))
# Fails when a list of sources came out empty: a formatter given no files
# would read its standard input instead.
SOURCES_FOUND = @test -n "$(1)" || { echo "$@: no source files found under $(SOURCE_FOLDERS)" >&2; exit 1; }

.PHONY: all build run test test-build test-plain test-sanitize fuzz bench package \
        deps deps-test deps-package deps-format tidy format format-check clean

all: build

# Each runs scripts/install-deps.sh, which lets one install run at a time, so
# these may run together under `make -j` and apt is never raced.
deps:
	@scripts/install-deps.sh build

deps-test:
	@scripts/install-deps.sh build test package

deps-package:
	@scripts/install-deps.sh build package

# A new build folder starts without the tests, which need packages of their
# own; test-build turns them on, and nothing turns them off again.
$(BUILD)/CMakeCache.txt: | deps
	@$(QUIETLY) $(BUILD)/configure.log \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCPUSHOW_TESTS=OFF

$(SANITIZE)/CMakeCache.txt: | deps-test
	@$(QUIETLY) $(SANITIZE)/configure.log \
	  cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DCPUSHOW_SANITIZE=ON

# The program alone.
build: deps $(BUILD)/CMakeCache.txt
	@$(QUIETLY) $(BUILD)/build.log cmake --build $(BUILD) -j $(JOBS) --target cpushow

# `make run ARGS="--window --full-screen"`: the show with those options.
run: build
	@scripts/run-in-foreground.sh $(BUILD)/cpushow $(ARGS)

# Everything in the build folder: the program, the tests and the benchmarks.
test-build: deps-test $(BUILD)/CMakeCache.txt
	@grep -q '^CPUSHOW_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || \
	  $(QUIETLY) $(BUILD)/configure.log cmake -S . -B $(BUILD) -DCPUSHOW_TESTS=ON
	@$(QUIETLY) $(BUILD)/build.log cmake --build $(BUILD) -j $(JOBS)

# Every test: the plain build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target, clang-tidy and
# the formatting check.
test: test-plain test-sanitize fuzz tidy format-check

test-plain: test-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

test-sanitize: deps-test $(SANITIZE)/CMakeCache.txt
	@$(QUIETLY) $(SANITIZE)/build.log cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(CTEST_JOBS)

fuzz: deps-test
	scripts/fuzz.sh $(FUZZ_SECONDS)

# The Debian packages here: cpushow_<version>_<arch>.deb, the terminal show,
# and cpushow-window_<version>_<arch>.deb, its window.
package: deps-package $(BUILD)/CMakeCache.txt
	@$(QUIETLY) $(BUILD)/build.log cmake --build $(BUILD) -j $(JOBS) --target cpushow
	@rm -f $(BUILD)/package/*.deb cpushow_*.deb cpushow-window_*.deb
	@$(QUIETLY) $(BUILD)/package.log cpack --config $(BUILD)/CPackConfig.cmake
	@cp $(BUILD)/package/*.deb . && ls cpushow_*.deb cpushow-window_*.deb

# The benchmarks print their figures; they are not tests and pass or fail on nothing.
bench: test-build
	$(BUILD)/bytes_bench
	$(BUILD)/renderer_bench
	$(BUILD)/terminal_run_bench
	@if [ -x $(BUILD)/window_run_bench ]; then $(BUILD)/window_run_bench; fi

# clang-tidy over every source file, in parallel; any finding fails. Its
# own errors are shown; only its count of the warnings it left out (those in
# headers outside the project) is not.
tidy: test-build
	$(call SOURCES_FOUND,$(PROGRAM_SOURCES))
	@printf '%s\n' $(PROGRAM_SOURCES) | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet \
	  2>$(BUILD)/tidy.log; status=$$?; \
	  grep -Ev '^[0-9]+ warnings? generated\.$$' $(BUILD)/tidy.log >&2; exit $$status

# The formatter alone, not the test tool chain.
deps-format:
	@scripts/install-deps.sh format

format: deps-format
	$(call SOURCES_FOUND,$(SOURCES))
	clang-format -i $(SOURCES) </dev/null

format-check: deps-format
	$(call SOURCES_FOUND,$(SOURCES))
	@clang-format --dry-run -Werror $(SOURCES) </dev/null

clean:
	rm -rf $(BUILD) $(SANITIZE) build-fuzz cpushow_*.deb cpushow-window_*.deb
