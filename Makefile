# The two set-up commands of the README: `make run` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: all deps configure build run check clean install

all: build

deps:
	@tools/install_deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts convert on the bundled example.
run: build
	cd examples && ../$(BUILD)/bin/convert

# Builds and runs every test.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# bin/convert, bin/plot and their manual pages under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# convert --batch beside the stand-in converter on a generated file of
# BENCH_MB megabytes, BENCH_ROUNDS times (not part of check); without the
# stand-in (PHOTOPLOT_STANDIN), convert's own figures. The default build
# type (RelWithDebInfo) is optimised as a release is.
BENCH_MB ?= 32
BENCH_ROUNDS ?= 5
.PHONY: bench
bench: build
	$(BUILD)/bin/bench_convert $(BUILD)/bin/convert $(BUILD)/bin/make_photoplot \
	  $(BUILD)/bin/convert_standin $(BENCH_MB) $(BENCH_ROUNDS)

# convert's F7 picture of a generated 2 MB file: reading it once, then redrawing per key.
.PHONY: bench-preview
bench-preview: build
	$(BUILD)/bin/bench_preview $(BUILD)/bin/make_photoplot 2

# plot sending 200 KB to a simulated plotter at 19200 baud (takes about two minutes).
.PHONY: bench-plot
bench-plot: build
	$(BUILD)/bin/bench_plot_transmit

# Fuzz targets (clang, libFuzzer, ASan + UBSan) in their own build directory,
# each run for FUZZ_SECONDS from its seed corpus in fuzz/corpus/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
.PHONY: fuzz fuzz-build
fuzz-build:
	@PHOTOPLOT_EXTRA_PACKAGES="clang libclang-rt-14-dev" tools/install_deps.sh
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DPHOTOPLOT_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" \
	  "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer included): any report fails the test that made it.
SANITIZE_BUILD ?= build-asan
.PHONY: sanitize
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DPHOTOPLOT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)
