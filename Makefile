# Two commands: `make run` builds and starts Orvanta, `make test` builds and runs every test.
# `make sanitize` builds the data and domain tests again, in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, in their own folder, and runs them; any sanitizer report fails.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
SANITIZERS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# A report ends the program with a failure; LeakSanitizer runs too.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: deps configure build run test sanitize bench clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/Orvanta

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS) \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZERS)" "-DCMAKE_C_FLAGS=$(SANITIZERS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZERS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZERS)" >/dev/null
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) --target data_tests -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest -E _NOT_BUILT --output-on-failure -j $(JOBS) --timeout 600

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
