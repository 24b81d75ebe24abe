# SPDX-License-Identifier: MIT
# Torvane: `make run` to see it, `make test` to prove it, `make package` to ship it. Each one
# installs first what it needs and is missing (scripts/install-deps, lists in scripts/deps/);
# `sh make.sh TARGET` does the same on a machine that has no make yet.
# Plain `make` builds everything and installs nothing: `make deps` installs what it needs.
MAKEFLAGS += --no-print-directory
BUILD         ?= build
ASAN_BUILD    ?= build-asan
PACKAGE_BUILD ?= build-package
JOBS          ?= $(shell nproc)
CMAKE_ARGS    ?=
SECONDS       ?= 0
REVOLUTIONS   ?= 100000
UNMAPPED      ?= 120

.PHONY: all deps torvane build build-asan run test test-plain test-asan soak valgrind bench \
        bench-figures package screenshot \
        format clean

all:
	$(build_all)

# Everything building and testing needs.
deps:
	@bash scripts/install-deps run test

# $(BUILD) is configured once with the tests and benchmarks off (all a run needs); a target
# that needs more switches it on, and it stays on.
define configure
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON \
	    -DBUILD_TESTING=OFF -DTORVANE_BENCH=OFF $(1) $(CMAKE_ARGS); \
	elif [ -n "$(strip $(1))" ]; then cmake $(BUILD) $(1) >/dev/null; fi
endef

# The program alone.
torvane:
	@bash scripts/install-deps run
	$(call configure,)
	cmake --build $(BUILD) -j $(JOBS) --target torvane

# Everything: the program, the tests (the desktop validators among them), the benchmarks, the
# packaging files.
TEST_OPTIONS := -DBUILD_TESTING=ON -DTORVANE_BENCH=ON -DTORVANE_REQUIRE_VALIDATORS=ON
define build_all
	$(call configure,$(TEST_OPTIONS))
	cmake --build $(BUILD) -j $(JOBS)
endef

build:
	@bash scripts/install-deps run test
	$(build_all)

build-asan:
	@bash scripts/install-deps run test
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DTORVANE_SANITIZE=ON -DTORVANE_WERROR=ON $(TEST_OPTIONS) $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# On the desktop's display when there is one, else on a private Xvfb, printing the readouts.
# Ctrl+C reaches make too, which then reports an interrupt and ends with 130 however the
# program closed: `sh make.sh run` runs the program outside make and ends with its exit code.
run: torvane
	@bash scripts/run $(BUILD)/src/torvane $(SECONDS)

test: test-plain test-asan

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The long soak, outside the normal test run: REVOLUTIONS revolutions of the built program on a
# private Xvfb with input mixed in and the window unmapped for UNMAPPED seconds in the middle.
soak: build
	bash scripts/with-xvfb $(BUILD)/tests/torvane-soak $(BUILD)/src/torvane $(REVOLUTIONS) $(UNMAPPED)

# A few seconds of the program under valgrind's memcheck on a private Xvfb, ended by Ctrl+C.
valgrind: torvane
	@bash scripts/install-deps dev
	bash scripts/with-xvfb bash scripts/valgrind-run $(BUILD)/src/torvane

# torvane-bench on $DISPLAY, or on a private Xvfb of its own when there is none
# (BENCH_ARGS=--xvfb asks for the private one anyway).
BENCH_ARGS ?=
define build_bench
	@bash scripts/install-deps run bench $(1)
	$(call configure,-DTORVANE_BENCH=ON)
	cmake --build $(BUILD) -j $(JOBS) --target torvane-bench
endef

bench:
	$(call build_bench,)
	$(BUILD)/bench/torvane-bench $(BENCH_ARGS)

# The figures of docs/bench.md and bench/companion/frame-times.png, from one run on a private
# Xvfb.
bench-figures:
	$(call build_bench,dev)
	bash bench/companion/figures.sh $(BUILD)/bench/torvane-bench docs/bench.md

# The Debian packages, built by dpkg-buildpackage from debian/ in a copy of the tree in
# $(PACKAGE_BUILD), checked by lintian and by running what they install.
package:
	@bash scripts/install-deps run bench package
	bash scripts/make-package $(PACKAGE_BUILD) $(JOBS)

# docs/screenshot.png: the main window on a private Xvfb, photographed once its readouts show.
screenshot: build
	bash scripts/screenshot $(BUILD) docs/screenshot.png

format:
	@bash scripts/install-deps dev
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD)

# Torvane and torvane-bench on each display system this machine can start privately (Xvfb,
# Xephyr, Xvnc with and without a viewer, Xorg's dummy driver, Xwayland in weston, ssh -X, a
# delayed link), pinned in each placement: RUNS clean runs of each row, more (up to MAX_RUNS
# rounds) until its median is stable to DISPLAYS_MARGIN per cent; a table, the JSON of every
# run and a plot in DISPLAYS_OUT, the table and the plot also in DISPLAYS_DOC (empty: not
# written; never with ONLY). DISPLAYS_CPUS=A,B pins to those CPUs instead of the two idlest.
DISPLAYS_OUT     ?= $(BUILD)/displays
DISPLAYS_DOC     ?= docs/displays.md
DISPLAYS_SECONDS ?= 5
DISPLAYS_BENCH_SECONDS ?= 10
DISPLAYS_CPUS    ?=
DISPLAYS_MARGIN  ?= 3
RUNS             ?= 5
MAX_RUNS         ?= 15

.PHONY: displays
displays:
	@bash scripts/install-deps run test displays
	$(call configure,-DBUILD_TESTING=ON -DTORVANE_BENCH=ON)
	cmake --build $(BUILD) -j $(JOBS)
	RUN_SECONDS=$(DISPLAYS_SECONDS) BENCH_SECONDS=$(DISPLAYS_BENCH_SECONDS) RUNS=$(RUNS) \
	  MAX_RUNS=$(MAX_RUNS) MARGIN=$(DISPLAYS_MARGIN) CPUS=$(DISPLAYS_CPUS) DOC=$(DISPLAYS_DOC) \
	  bash scripts/displays/run $(BUILD) $(DISPLAYS_OUT)
