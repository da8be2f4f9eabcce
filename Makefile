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
BUILD_FUZZ := build-fuzz
FUZZ_SECONDS := 600

.PHONY: test run bench deps release asan fuzz fuzz-archive clean vscode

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

# Runs the fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=1800). New
# inputs stay in build-fuzz/corpus, failing ones go to build-fuzz/artifacts.
fuzz: PACKAGES += $(FUZZ_PACKAGES)
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTORVANE_FUZZ=ON -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_FUZZ) $(JOBS) --target torvane-fuzz
	mkdir -p $(BUILD_FUZZ)/corpus $(BUILD_FUZZ)/artifacts
	$(BUILD_FUZZ)/fuzz/torvane-fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 \
	  -max_len=65536 -dict=fuzz/jass.dict -artifact_prefix=$(BUILD_FUZZ)/artifacts/ \
	  $(BUILD_FUZZ)/corpus fuzz/corpus fuzz/reproducers

# Runs the archive reader's target for FUZZ_SECONDS. StormLib itself crashes
# and runs out of memory on damaged archives (which is why the checker reads
# archives in a process of its own): the run goes on past those and keeps
# each in build-fuzz/archive-artifacts. Allocations StormLib cannot have
# fail instead of ending the run, as the reader's memory limit makes them.
fuzz-archive: PACKAGES += $(FUZZ_PACKAGES)
fuzz-archive: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTORVANE_FUZZ=ON -DTORVANE_WORKBENCH=OFF -DTORVANE_BENCH=OFF
	cmake --build $(BUILD_FUZZ) $(JOBS) --target torvane-fuzz-archive
	mkdir -p $(BUILD_FUZZ)/archive-corpus $(BUILD_FUZZ)/archive-artifacts
	ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512 \
	$(BUILD_FUZZ)/fuzz/torvane-fuzz-archive -max_total_time=$(FUZZ_SECONDS) -timeout=20 \
	  -rss_limit_mb=2048 -max_len=65536 -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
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

# The VS Code extension (needs Node.js 20 and npm, which make test does not):
# its grammar tests, then editors/vscode/torvane-VERSION.vsix.
vscode:
	@command -v npm >/dev/null || { echo "npm is needed for the VS Code extension (Node.js 20 or later)." >&2; exit 1; }
	cd editors/vscode && npm ci && npm run build && npm test && \
	  npx @vscode/vsce package --allow-missing-repository --skip-license

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
