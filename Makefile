# Two commands work on a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure golden-update clean

configure:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/velmora

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Rewrites the expected output of every golden transcript; read the diff before committing.
golden-update: build
	VELMORA_UPDATE_GOLDEN=1 ctest --test-dir $(BUILD_DIR) -R '^golden/' -j $(JOBS)

clean:
	rm -rf build build-*
