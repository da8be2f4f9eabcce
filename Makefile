# The two commands of the README: `make test` and `make run`.
# Both install the Debian packages they need, then build in build/ (Release)
# and, for the tests, in build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer).

PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev neovim emacs-nox elpa-eglot \
  python3 python3-jsonschema qt6-base-dev libqscintilla2-qt6-dev locales libstorm-dev
# Only `make fuzz` needs clang with libFuzzer.
FUZZ_PACKAGES := clang libclang-rt-14-dev
JOBS := -j2
MAKEFLAGS += --no-print-directory
BUILD := build
BUILD_ASAN := build-asan
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz
FUZZ_SECONDS := 600

.PHONY: test run bench deps release asan tsan fuzz fuzz-vjass fuzz-archive clean vscode windows test-windows dist dist-linux

VERSION := $(shell grep -m1 -o 'Torvane VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

# The Windows programs: cross-compiled with mingw-w64, tested under Wine.
# dpkg-dev unpacks StormLib's source package; googletest is built for the
# archive tests of the Windows build.
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64-posix nlohmann-json3-dev dpkg-dev googletest
WINE_PACKAGES := wine wine64
BUILD_WINDOWS := build-windows
# The Linux programs that are handed out: the C++ library linked in, so that
# they run on other distributions than the one that built them.
BUILD_DIST := build-dist
# Wine keeps its prefix (its drive C: and registry) in the build directory,
# prints none of its own diagnostics, and installs neither Mono nor Gecko.
WINE_ENV := WINEPREFIX=$(CURDIR)/$(BUILD_WINDOWS)/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

test: release asan
	cd $(BUILD) && ctest --output-on-failure $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure $(JOBS)

# With a display, the workbench; without one, the command-line checker over
# Demo.j. Demo.j has deliberate mistakes, so the checker exits with 1: only a
# worse status (2, or a crash) fails.
run: release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -x $(BUILD)/torvane-workbench ]; then \
	  exec $(BUILD)/torvane-workbench; \
	fi; \
	if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "The workbench was not built; checking Demo.j with torvane-check instead."; \
	else \
	  echo "No display (DISPLAY or WAYLAND_DISPLAY is unset); checking Demo.j with torvane-check instead."; \
	fi; \
	status=0; $(BUILD)/torvane-check Demo.j || status=$$?; \
	if [ $$status -gt 1 ]; then echo "torvane-check exited with status $$status" >&2; exit 1; fi

# The library benchmarks, then whole torvane-check processes over the inputs
# that bench/make-inputs.py builds from the corpus (once, into build/bench/inputs).
BENCH_INPUTS := $(BUILD)/bench/inputs
CORPUS := ../shared/corpus

bench: release
	@if [ ! -x $(BUILD)/bench/torvane-bench ]; then \
	  echo "No benchmark in this build ($(BUILD)/bench/torvane-bench does not exist)."; exit 0; fi; \
	if [ -d $(CORPUS)/maps ]; then \
	  if [ ! -f $(BENCH_INPUTS)/.done ] || [ bench/make-inputs.py -nt $(BENCH_INPUTS)/.done ]; then \
	    echo "Generating the benchmark inputs in $(BENCH_INPUTS)"; \
	    python3 bench/make-inputs.py --corpus $(CORPUS) $(BENCH_INPUTS) && touch $(BENCH_INPUTS)/.done; \
	  fi; \
	  if [ -x $(BUILD)/bench/torvane-make-maps ] && [ ! -f $(BENCH_INPUTS)/maps/.done ]; then \
	    echo "Writing 100 map archives in $(BENCH_INPUTS)/maps"; mkdir -p $(BENCH_INPUTS)/maps; \
	    $(BUILD)/bench/torvane-make-maps $(CORPUS) $(BENCH_INPUTS)/maps 100 && touch $(BENCH_INPUTS)/maps/.done; \
	  fi; \
	  $(BUILD)/bench/torvane-bench --inputs=$(BENCH_INPUTS) $(BENCH_ARGS); \
	  if [ -x $(BUILD)/bench/torvane-workbench-keys ]; then \
	    $(BUILD)/bench/torvane-workbench-keys --inputs=$(BENCH_INPUTS) --corpus=$(CORPUS); fi; \
	else $(BUILD)/bench/torvane-bench $(BENCH_ARGS); fi
	@if [ -x $(BUILD)/bench/torvane-lsp-latency ]; then $(BUILD)/bench/torvane-lsp-latency; fi
	@if [ -x $(BUILD)/bench/torvane-vjass-requests ]; then $(BUILD)/bench/torvane-vjass-requests $(CORPUS); fi

# FUZZ_SECONDS=0: no fuzzing, each seed and reproducer run once.
FUZZ_TIME = $(if $(filter 0,$(FUZZ_SECONDS)),-runs=0,-max_total_time=$(FUZZ_SECONDS))

# Runs the fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=1800). New
# inputs stay in build-fuzz/corpus, failing ones go to build-fuzz/artifacts.
fuzz: PACKAGES += $(FUZZ_PACKAGES)
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTORVANE_FUZZ=ON -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_FUZZ) $(JOBS) --target torvane-fuzz
	mkdir -p $(BUILD_FUZZ)/corpus $(BUILD_FUZZ)/artifacts
	$(BUILD_FUZZ)/fuzz/torvane-fuzz $(FUZZ_TIME) -timeout=20 -rss_limit_mb=2048 \
	  -max_len=65536 -dict=fuzz/jass.dict -artifact_prefix=$(BUILD_FUZZ)/artifacts/ \
	  $(BUILD_FUZZ)/corpus fuzz/corpus fuzz/reproducers

# Runs the vJass program's target for FUZZ_SECONDS; its inputs stay in
# build-fuzz/vjass-corpus, failing ones go to build-fuzz/vjass-artifacts.
fuzz-vjass: PACKAGES += $(FUZZ_PACKAGES)
fuzz-vjass: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTORVANE_FUZZ=ON -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_FUZZ) $(JOBS) --target torvane-fuzz-vjass
	mkdir -p $(BUILD_FUZZ)/vjass-corpus $(BUILD_FUZZ)/vjass-artifacts
	$(BUILD_FUZZ)/fuzz/torvane-fuzz-vjass $(FUZZ_TIME) -timeout=20 -rss_limit_mb=2048 \
	  -max_len=65536 -dict=fuzz/vjass.dict -artifact_prefix=$(BUILD_FUZZ)/vjass-artifacts/ \
	  $(BUILD_FUZZ)/vjass-corpus fuzz/vjass-corpus fuzz/vjass-reproducers

# Runs the archive reader's target for FUZZ_SECONDS. StormLib itself crashes
# and runs out of memory on damaged archives (which is why the checker reads
# archives in a process of its own): the run goes on past those and keeps
# each in build-fuzz/archive-artifacts. Allocations StormLib cannot have
# fail instead of ending the run, as the reader's memory limit makes them.
# The run ends with status 1 when it kept such inputs.
fuzz-archive: PACKAGES += $(FUZZ_PACKAGES)
fuzz-archive: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTORVANE_FUZZ=ON -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_FUZZ) $(JOBS) --target torvane-fuzz-archive
	mkdir -p $(BUILD_FUZZ)/archive-corpus $(BUILD_FUZZ)/archive-artifacts
	ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512 \
	$(BUILD_FUZZ)/fuzz/torvane-fuzz-archive $(FUZZ_TIME) -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
	  $(if $(filter 0,$(FUZZ_SECONDS)),,-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1) \
	  -artifact_prefix=$(BUILD_FUZZ)/archive-artifacts/ $(BUILD_FUZZ)/archive-corpus fuzz/archive-corpus

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" -ne 0 ]; then \
	    echo "Missing Debian packages:$$missing" >&2; \
	    echo "Install them as root, then run make again:" >&2; \
	    echo "  apt-get update && apt-get install -y$$missing" >&2; \
	    exit 1; \
	  fi; \
	  echo "apt-get update && apt-get install -y$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$$missing; \
	fi

release: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) $(JOBS)

asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_ASAN) $(JOBS)

# ThreadSanitizer over the tests of checks on several threads at once (CTest
# label "threads"): the library's, torvane-check's with --jobs and
# torvane-lsp's with documents checked at once. Not part of make test: the
# build and the run take a few minutes.
TSAN_OPTIONS := halt_on_error=1:exitcode=86:second_deadlock_stack=1
tsan: deps
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_TSAN=ON \
	  -DTORVANE_BENCH=OFF -DTORVANE_WORKBENCH=OFF
	cmake --build $(BUILD_TSAN) $(JOBS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS=$(TSAN_OPTIONS) ctest --output-on-failure $(JOBS) -L threads

# StormLib for Windows, from Debian's source package (cmake/stormlib-windows.sh).
STORMLIB_WINDOWS := $(CURDIR)/$(BUILD_WINDOWS)/stormlib
windows: PACKAGES := $(WINDOWS_PACKAGES)
windows: deps
	cmake/stormlib-windows.sh $(CURDIR)/$(BUILD_WINDOWS) $(JOBS)
	cmake -S . -B $(BUILD_WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF -DBUILD_TESTING=ON \
	  -DSTORMLIB_INCLUDE_DIR=$(STORMLIB_WINDOWS)/include -DSTORMLIB_LIBRARY=$(STORMLIB_WINDOWS)/lib/libstorm.a \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=wine
	cmake --build $(BUILD_WINDOWS) $(JOBS) --target torvane-check torvane-lsp torvane-map-reader

# The process-level tests of build/ run against the .exe programs under Wine
# (those that measure Linux itself are left out: WINDOWS_SKIPPED), then the
# tests of the Windows programs alone (tests/windows/), then the Windows
# build's own tests, which are Windows programs (the archive reader's).
WINDOWS_TESTS := ^(CliTest|CliArchive|Corpus|Sarif|Lsp(Lifecycle|Diagnostics|Hover|Positions|StandardFiles|Robustness|Requests|Corpus)|Windows)
WINDOWS_SKIPPED := $(shell grep -o '^[A-Za-z][^ ]*' tests/windows/skipped.txt | paste -sd '|' -)
test-windows: PACKAGES += $(WINDOWS_PACKAGES) $(WINE_PACKAGES)
test-windows: release windows
	$(WINE_ENV) wineboot --init
	$(WINE_ENV) wineserver -w || true  # a new prefix is complete once its first server has ended
	$(WINE_ENV) wineserver --persistent=60 || true  # stays between the tests' programs, if not already running
	cd $(BUILD) && $(WINE_ENV) TORVANE_TEST_LAUNCHER=wine \
	  TORVANE_TEST_CHECK=$(CURDIR)/$(BUILD_WINDOWS)/torvane-check.exe \
	  TORVANE_TEST_LSP=$(CURDIR)/$(BUILD_WINDOWS)/torvane-lsp.exe \
	  ctest --output-on-failure $(JOBS) -R '$(WINDOWS_TESTS)' -E '^($(WINDOWS_SKIPPED))$$'
	cmake --build $(BUILD_WINDOWS) $(JOBS)
	cd $(BUILD_WINDOWS) && $(WINE_ENV) ctest --output-on-failure --no-tests=error $(JOBS)

dist-linux: deps
	cmake -S . -B $(BUILD_DIST) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF \
	  -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc"
	cmake --build $(BUILD_DIST) $(JOBS) --target torvane-check torvane-lsp torvane-map-reader

# The VS Code extension (needs Node.js 20 and npm, which make test does not):
# the client bundled, its tests and the grammars', then one package a
# platform, each with its server, and a test that starts each package's server.
VSCODE := editors/vscode
VSIX_LINUX := torvane-$(VERSION)-linux-x64.vsix
VSIX_WINDOWS := torvane-$(VERSION)-win32-x64.vsix
VSCE := npx vsce package --no-dependencies --allow-missing-repository --skip-license
vscode: PACKAGES += $(WINDOWS_PACKAGES) $(WINE_PACKAGES)
vscode: dist-linux windows
	@command -v npm >/dev/null && node -e 'process.exit(parseInt(process.versions.node) < 20 ? 1 : 0)' || \
	  { echo "The VS Code extension needs Node.js 20 or later with npm (Debian 12's nodejs is 18)." >&2; exit 1; }
	cd $(VSCODE) && npm ci && npm run build && npm test
	rm -rf $(VSCODE)/server $(VSCODE)/*.vsix && mkdir $(VSCODE)/server
	strip -o $(VSCODE)/server/torvane-lsp $(BUILD_DIST)/torvane-lsp
	cd $(VSCODE) && $(VSCE) --target linux-x64 -o $(VSIX_LINUX)
	rm $(VSCODE)/server/torvane-lsp
	x86_64-w64-mingw32-strip -o $(VSCODE)/server/torvane-lsp.exe $(BUILD_WINDOWS)/torvane-lsp.exe
	cd $(VSCODE) && $(VSCE) --target win32-x64 -o $(VSIX_WINDOWS)
	rm -rf $(VSCODE)/server
	$(WINE_ENV) wineboot --init
	$(WINE_ENV) python3 tests/vscode/vsix_test.py $(VSCODE)/$(VSIX_LINUX) $(VSCODE)/$(VSIX_WINDOWS)

# dist/: the programs and the README for each platform, and the two packages.
DIST_LINUX := torvane-$(VERSION)-linux-x64
DIST_WINDOWS := torvane-$(VERSION)-windows-x64
dist: vscode
	rm -rf dist && mkdir -p dist/stage/$(DIST_LINUX) dist/stage/$(DIST_WINDOWS)
	strip -o dist/stage/$(DIST_LINUX)/torvane-check $(BUILD_DIST)/torvane-check
	strip -o dist/stage/$(DIST_LINUX)/torvane-lsp $(BUILD_DIST)/torvane-lsp
	strip -o dist/stage/$(DIST_LINUX)/torvane-map-reader $(BUILD_DIST)/torvane-map-reader
	x86_64-w64-mingw32-strip -o dist/stage/$(DIST_WINDOWS)/torvane-check.exe $(BUILD_WINDOWS)/torvane-check.exe
	x86_64-w64-mingw32-strip -o dist/stage/$(DIST_WINDOWS)/torvane-lsp.exe $(BUILD_WINDOWS)/torvane-lsp.exe
	x86_64-w64-mingw32-strip -o dist/stage/$(DIST_WINDOWS)/torvane-map-reader.exe $(BUILD_WINDOWS)/torvane-map-reader.exe
	cp README.md dist/stage/$(DIST_LINUX)/
	cp README.md dist/stage/$(DIST_WINDOWS)/
	tar -C dist/stage -czf dist/$(DIST_LINUX).tar.gz $(DIST_LINUX)
	cd dist/stage && python3 -m zipfile -c ../$(DIST_WINDOWS).zip $(DIST_WINDOWS)
	cp $(VSCODE)/$(VSIX_LINUX) $(VSCODE)/$(VSIX_WINDOWS) dist/
	rm -rf dist/stage
	@ls -l dist

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_WINDOWS) $(BUILD_DIST) dist
