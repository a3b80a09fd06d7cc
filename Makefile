# The two set-up commands: `make run` and `make test`.
JOBS   ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE  ?= cmake
FUZZ_RUNS ?= 20000

.PHONY: run build build-fuzz test unit-tests asan-tests fuzz-tests fuzz bench deps deps-test clean \
	windows windows-tests deps-windows

run: build
	./build/release/tidewick

build: deps
	$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTIDEWICK_TESTS=OFF -DTIDEWICK_BENCH=OFF
	$(CMAKE) --build build/release -j $(JOBS)

deps:
	@sh scripts/install-deps.sh

deps-test:
	@sh scripts/install-deps.sh test

deps-windows:
	@sh scripts/install-deps.sh windows

test: deps-test unit-tests windows-tests asan-tests fuzz-tests

unit-tests:
	$(CMAKE) -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-tests:
	$(CMAKE) -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTIDEWICK_SANITIZE=ON -DTIDEWICK_BENCH=OFF
	$(CMAKE) --build build/asan -j $(JOBS)
	cd build/asan && \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --output-on-failure -j $(JOBS) -L unit

# The two Windows programs, cross-built with mingw-w64 against a static SDL2
# made once from Debian's SDL2 source package and kept in build/windows.
WINDOWS_DIR = build/windows
windows: deps-windows
	@sh scripts/build-sdl2-windows.sh $(WINDOWS_DIR)
	$(CMAKE) -S . -B $(WINDOWS_DIR)/programs -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw64.cmake \
	    -DSDL2_DIR=$(CURDIR)/$(WINDOWS_DIR)/sdl2/lib/cmake/SDL2 \
	    -DTIDEWICK_TESTS=OFF -DTIDEWICK_BENCH=OFF
	$(CMAKE) --build $(WINDOWS_DIR)/programs -j $(JOBS)

# The Windows programs under wine, compared with the Linux program of the
# test build (a wine prefix of their own is made in build/windows).
windows-tests: windows
	$(CMAKE) -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build/test -j $(JOBS) --target tidewick
	TIDEWICK_BIN=$(CURDIR)/build/test/tidewick TIDEWICK_WINDOWS_DIR=$(CURDIR)/$(WINDOWS_DIR)/programs \
	TIDEWICK_WINEPREFIX=$(CURDIR)/$(WINDOWS_DIR)/wineprefix python3 tests/windows/wine_test.py

build-fuzz:
	$(CMAKE) -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEWICK_FUZZ=ON \
	    -DCMAKE_CXX_COMPILER=clang++
	$(CMAKE) --build build/fuzz -j $(JOBS) --target fuzz_parse_scenes

# A short, fixed fuzzing run over the seed corpus; new inputs go to the
# build folder, never into the repository.
fuzz-tests: build-fuzz
	mkdir -p build/fuzz/work
	./build/fuzz/fuzz_parse_scenes -runs=$(FUZZ_RUNS) -seed=1 -max_len=4096 build/fuzz/work fuzz/corpus

# Fuzz for as long as one likes (Ctrl-C to stop).
fuzz: build-fuzz
	mkdir -p build/fuzz/work
	./build/fuzz/fuzz_parse_scenes -max_len=65536 build/fuzz/work fuzz/corpus

bench: deps-test
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTIDEWICK_TESTS=OFF
	$(CMAKE) --build build/bench -j $(JOBS) --target tidewick_bench
	./build/bench/bench/tidewick_bench

clean:
	rm -rf build
