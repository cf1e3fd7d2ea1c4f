# The two set-up commands of the README: `make run` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run check clean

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

# Benchmark of convert --batch on a generated 100 MB file (not part of check).
.PHONY: bench
bench: build
	$(BUILD)/bin/bench_convert $(BUILD)/bin/convert $(BUILD)/bin/make_photoplot 100
