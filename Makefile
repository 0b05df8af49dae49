# make run    builds the simulator (optimised) and starts it
# make test   builds everything and runs the test suite (two minutes of the program soak)
# make soak   the soak tests, with ten minutes of the real program
# make bench  builds and runs the benchmarks
# make asan   builds the tests and fuzz targets with the sanitizers (clang) and runs the tests
# make fuzz   builds the same tree and runs every fuzz target for FUZZ_SECONDS
# make format rewrites the project's sources in the style of .clang-format
# make lint   checks the style (.clang-format), the include arrows between folders and clang-tidy
# make ci     all of it, as CI runs it
# make install    installs under PREFIX (/usr/local), below DESTDIR when given; make uninstall
#                 removes what it installed
# make package    builds the Debian package (build/korvel_<version>_<arch>.deb)
BUILD ?= build
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 300
CMAKE_FLAGS ?=

.PHONY: all deps build run test soak bench fuzz asan asan-build format lint ci clean install uninstall package

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

package: build
	cd $(BUILD) && cpack -G DEB

run: build
	scripts/run.sh $(BUILD)/program

# The test suite types keys into the real program for two minutes; `make soak` runs the full ten.
test: build
	KORVEL_SOAK_SECONDS=$${KORVEL_SOAK_SECONDS:-120} scripts/run-tests.sh $(BUILD)

soak: build
	KORVEL_SOAK_SECONDS=$${KORVEL_SOAK_SECONDS:-600} scripts/run-tests.sh $(BUILD) -R Soak

bench: build
	scripts/run-benchmarks.sh $(BUILD)

# One sanitized tree serves both: the whole test suite and the fuzz targets, all built with clang's
# AddressSanitizer and UndefinedBehaviorSanitizer and with libFuzzer's coverage (harmless for the
# tests). Benchmarks are left out of it. Mesa keeps allocations to the end, so the tests run
# without leak checks; the fuzzers keep theirs.
ASAN_BUILD ?= build-asan
ASAN_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON \
	-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link

$(ASAN_BUILD)/build.ninja:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(ASAN_BUILD) -G Ninja $(ASAN_FLAGS) $(CMAKE_FLAGS)

asan-build: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD)

# The soak flights run fewer steps under the sanitizers (KORVEL_SOAK_STEPS), the program soak a
# shorter time (KORVEL_SOAK_SECONDS).
asan: asan-build
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	KORVEL_SOAK_STEPS=$${KORVEL_SOAK_STEPS:-230400} KORVEL_SOAK_SECONDS=$${KORVEL_SOAK_SECONDS:-120} \
	KORVEL_BADFILES_KINDS=$${KORVEL_BADFILES_KINDS:-garbage} \
	scripts/run-tests.sh $(ASAN_BUILD)

fuzz: asan-build
	scripts/run-fuzzers.sh $(ASAN_BUILD) $(FUZZ_SECONDS)

# The style: clang-format-14 and clang-tidy-14 (in parallel, LINT_JOBS at a time) on the project's
# own sources, through the script CI uses (scripts/lint.sh).
format:
	scripts/lint.sh format

lint:
	scripts/lint.sh all

# What CI runs: the style, the Release build and its tests, its Debian package installed, asked its
# version and removed (as root), then the sanitized build, its tests and every fuzz target over its
# seeds and for a minute more.
ci:
	$(MAKE) lint
	$(MAKE) test
	scripts/check-package.sh $(BUILD)
	$(MAKE) asan
	$(MAKE) fuzz FUZZ_SECONDS=$${CI_FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-lint
