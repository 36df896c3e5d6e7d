# Two commands: `make run` builds and starts Orvanta, `make test` builds and runs every test.
# `make sanitize` builds every test program again with Clang, in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own folder, and runs them; any sanitizer report fails.
#
# Every build is a unity build: CMake compiles the sources of a target in batches of UNITY_BATCH,
# each batch one compiler run, so the Qt, JSON and project headers are parsed and their inline code
# compiled once a batch instead of once a source (well under half the CPU time of one object per
# source). `make run`, `make test`, `make bench` and CI build the same batches.
# `make build UNITY=OFF` (in a build folder of its own) compiles one object per source, which shows
# a source that leans on an include of another source in its batch.
# CI_BUILD=1 (what .ci/run sets) builds without debug information and leaves the benchmarks to
# `make bench`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
CI_BUILD ?= 0
# 32 sources a batch cost about a sixth less than 16 and still keep eight cores busy.
UNITY ?= ON
UNITY_BATCH ?= 32
UNITY_ARGS := -DCMAKE_UNITY_BUILD=$(UNITY) -DCMAKE_UNITY_BUILD_BATCH_SIZE=$(UNITY_BATCH)
SANITIZERS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# The sanitizer build uses Clang: it instruments and compiles the unoptimised code in less than
# half GCC's time, with the same AddressSanitizer and a wider UndefinedBehaviorSanitizer.
SANITIZE_CC ?= clang
SANITIZE_CXX ?= clang++
# The programs load the sanitizer runtime as a shared library (found where Clang keeps it): each
# test program then links in a second and without gold's warnings about the runtime's symbols.
# Expanded when the recipe runs, after `deps` has installed Clang.
SANITIZER_LINK = $(SANITIZERS) -shared-libsan \
  -Wl,-rpath,$(shell dirname "$$($(SANITIZE_CXX) -print-file-name=libclang_rt.asan-x86_64.so)")
# The test programs' own code is built under AddressSanitizer alone and without line tables: the
# code under test (the libraries) keeps both sanitizers, and the undefined-behaviour checks of the
# long test bodies cost a fifth of the sanitizer build for code that is not the program's.
SANITIZE_TEST_OPTIONS := -O0;-fno-sanitize=undefined;-g0
# The backups of files of several GiB ("large") spend their time hashing and copying gigabytes; the
# same code runs under the sanitizers on ordinary files, and `make test` runs the large ones.
SANITIZE_CTEST_EXCLUDE := -E _NOT_BUILT -LE large
# A report ends the program with a failure; LeakSanitizer runs too.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

ifeq ($(CI_BUILD),1)
CI_ARGS := -DORVANTA_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
# The sanitizers instrument every load, store and arithmetic step, and optimising that code costs
# about as much again as the instrumentation: -O0 halves the libraries' compile and keeps every
# check (nothing is optimised away), while the tests spend most of their time in SQLite and Qt.
SANITIZE_CI_ARGS := -DORVANTA_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1"
else
CI_ARGS :=
SANITIZE_CI_ARGS :=
endif

.PHONY: deps configure build run test sanitize-build sanitize bench clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(UNITY_ARGS) $(CI_ARGS) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/Orvanta

# CTest starts the tests it knows to be long first; a fresh build folder learns their times from
# tests/ctest_cost_data.txt (a full run's times), so the longest ones do not start last.
COST_DATA = Testing/Temporary/CTestCostData.txt

test: build
	@mkdir -p $(BUILD_DIR)/Testing/Temporary
	@[ -f $(BUILD_DIR)/$(COST_DATA) ] || cp tests/ctest_cost_data.txt $(BUILD_DIR)/$(COST_DATA)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

sanitize-build: deps
	@if [ -f $(SANITIZE_DIR)/CMakeCache.txt ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$(SANITIZE_CXX)$$" $(SANITIZE_DIR)/CMakeCache.txt; then \
	  echo "$(SANITIZE_DIR) was configured with another compiler: configuring it afresh"; rm -rf $(SANITIZE_DIR); fi
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(UNITY_ARGS) $(SANITIZE_CI_ARGS) $(CMAKE_ARGS) \
	  -DCMAKE_C_COMPILER=$(SANITIZE_CC) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) \
	  "-DORVANTA_TEST_COMPILE_OPTIONS=$(SANITIZE_TEST_OPTIONS)" \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZERS)" "-DCMAKE_C_FLAGS=$(SANITIZERS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZER_LINK)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZER_LINK)" >/dev/null
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) --target test_programs -j $(JOBS)

sanitize: sanitize-build
	@mkdir -p $(SANITIZE_DIR)/Testing/Temporary
	@[ -f $(SANITIZE_DIR)/$(COST_DATA) ] || cp tests/ctest_cost_data.txt $(SANITIZE_DIR)/$(COST_DATA)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest $(SANITIZE_CTEST_EXCLUDE) --output-on-failure -j $(JOBS) --timeout 600

bench: configure
	@cmake -S . -B $(BUILD_DIR) -DORVANTA_BUILD_BENCHMARKS=ON >/dev/null
	cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
