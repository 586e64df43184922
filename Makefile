# Two commands work on a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
# Seconds of fuzzing for `make fuzz`.
FUZZ_SECONDS ?= 600
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# `make install` puts bin/velmora and share/man/man1/velmora.1 under DESTDIR$(PREFIX).
PREFIX ?= /usr/local
DESTDIR ?=
# Arguments for `make run`, such as ARGS='-t -e 1+2'.
ARGS ?=
# Only `make test` insists on GoogleTest; without it the other targets build the program alone.
TESTS_REQUIRED ?= OFF

.PHONY: run test build configure sanitize-build install golden-update fuzz bench clean

# GiNaC (with CLN) is the one library the build cannot do without: where its headers are missing
# it is installed first, as .ci/run installs the optional ones.
configure:
	@[ -f /usr/include/ginac/ginac.h ] || bash .ci/install-packages libginac-dev
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) -DVELMORA_TESTS_REQUIRED=$(TESTS_REQUIRED)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The build's own output goes to standard error, so that standard output is Velmora's alone.
run:
	@$(MAKE) --no-print-directory build </dev/null >&2
	@./$(BUILD_DIR)/velmora $(ARGS)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The same suite twice: the release build, then AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-build:
	@[ -f /usr/include/ginac/ginac.h ] || bash .ci/install-packages libginac-dev
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
		-DVELMORA_TESTS_REQUIRED=$(TESTS_REQUIRED)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test: TESTS_REQUIRED = ON
test: build sanitize-build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Fuzzes the line driver for FUZZ_SECONDS on FUZZ_WORKERS processes, starting from every golden
# transcript and every input that once crashed it. The build without AddressSanitizer explores,
# several times faster; then the build with it replays the whole corpus, so a memory fault any
# input causes is still found. New crashes land in $(FUZZ_DIR)/artifacts.
# Edges, not hit counts: a dialogue that repeats a line raises every counter, so with counters
# the corpus fills with longer copies of the same lines and each execution slows.
FUZZ_FAST_DIR ?= build-fuzz-fast
FUZZ_WORKERS ?= 1
FUZZ_OPTIONS ?= -max_len=4096 -timeout=20 -rss_limit_mb=4096 -use_counters=0 \
	-dict=fuzz/velmora.dict -artifact_prefix=$(FUZZ_DIR)/artifacts/

fuzz:
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	cmake -S . -B $(FUZZ_FAST_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
		-DVELMORA_FUZZ_SANITIZERS=undefined
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target velmora_fuzz
	cmake --build $(FUZZ_FAST_DIR) -j $(JOBS) --target velmora_fuzz
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/seeds $(FUZZ_DIR)/artifacts
	find tests/golden -name '*.in' -exec cp {} $(FUZZ_DIR)/seeds/ \;
	cp tests/fuzz-regressions/* $(FUZZ_DIR)/seeds/ 2>/dev/null || true
	$(FUZZ_FAST_DIR)/velmora_fuzz $(FUZZ_DIR)/corpus $(FUZZ_DIR)/seeds $(FUZZ_OPTIONS) \
		-max_total_time=$(FUZZ_SECONDS) -jobs=$(FUZZ_WORKERS) -workers=$(FUZZ_WORKERS) \
		-print_final_stats=1
	$(FUZZ_DIR)/velmora_fuzz $(FUZZ_DIR)/corpus $(FUZZ_OPTIONS) -runs=0

# Benchmarks of one line, one scan sample and start-up, then whole runs beside bc and python3,
# and sessions of 16,000 and 64,000 lines beside ginsh, bc and python3; then the calculus' and
# the algebra's heavy lines beside ginsh, maxima and python3 with sympy.
BENCH_DIR ?= build-bench
bench:
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	VELMORA_BINARY=$(CURDIR)/$(BENCH_DIR)/velmora $(BENCH_DIR)/velmora_bench
	bash bench/workloads.sh $(BENCH_DIR)/velmora $(BENCH_DIR)/velmora_reference_loop
	bash bench/calculus.sh $(BENCH_DIR)/velmora
	bash bench/algebra.sh $(BENCH_DIR)/velmora

# Rewrites the expected output of every golden transcript and command-line case; read the diff
# before committing.
golden-update: build
	VELMORA_UPDATE_GOLDEN=1 ctest --test-dir $(BUILD_DIR) -R '^(golden|cli)/' -j $(JOBS)

clean:
	rm -rf build build-*
