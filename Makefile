# Torvane: `make run` to see it, `make test` to prove it. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
SECONDS    ?= 0
REVOLUTIONS ?= 100000
UNMAPPED   ?= 120

.PHONY: all deps build build-asan run test test-plain test-asan soak valgrind bench format clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# On the desktop's display when there is one, else on a private Xvfb.
run: build
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/src/torvane; \
	else bash scripts/with-xvfb bash scripts/run-headless $(BUILD)/src/torvane $(SECONDS); fi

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
valgrind: build
	bash scripts/with-xvfb bash scripts/valgrind-run $(BUILD)/src/torvane

bench: build
	@if [ -n "$$DISPLAY" ]; then $(BUILD)/bench/torvane-bench; \
	else bash scripts/with-xvfb $(BUILD)/bench/torvane-bench; fi

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Torvane and torvane-bench on each display system this machine can start privately (Xvfb,
# Xephyr, Xvnc with and without a viewer, Xorg's dummy driver, Xwayland in weston, ssh -X, a
# delayed link): a table, the JSON of every run and a plot in DISPLAYS_OUT.
DISPLAYS_OUT     ?= $(BUILD)/displays
DISPLAYS_SECONDS ?= 20
DISPLAYS_BENCH_SECONDS ?= 20

.PHONY: displays
displays: build
	bash scripts/install-deps displays
	RUN_SECONDS=$(DISPLAYS_SECONDS) BENCH_SECONDS=$(DISPLAYS_BENCH_SECONDS) \
	  bash scripts/displays/run $(BUILD) $(DISPLAYS_OUT)
