# make run: install what is missing, build the game and its data, start it.
# make test: install what is missing, build, run every test.
# make test-whole: every test program once whole, its tests shuffled (tests/run_whole.sh).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
SOAK_SECONDS ?= 1800
JOBS ?= $(shell nproc)
WHOLE_SEED ?= $(shell date +%j | sed 's/^0*//')

.PHONY: run test test-whole test-sanitize deps build build-sanitize build-fuzz fuzz soak bench clean

deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(BUILD_DIR) && ./vek

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-whole: build
	sh tests/run_whole.sh $(BUILD_DIR) $(WHOLE_SEED) $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_SANITIZE=ON -DVEK_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test-sanitize: build-sanitize
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# make fuzz: every fuzz target of fuzz/ for FUZZ_SECONDS each, FUZZ_JOBS at a time (clang).
build-fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_FUZZ=ON -DVEK_TESTS=OFF -DVEK_BENCH=OFF \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS)

fuzz: build-fuzz
	sh fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# make soak: the sanitizer build's vek in attract mode for SOAK_SECONDS (tools/soak.sh).
soak: build-sanitize
	sh tools/soak.sh $(SANITIZE_DIR)/vek $(SOAK_SECONDS)

bench: build
	$(BUILD_DIR)/vek_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
