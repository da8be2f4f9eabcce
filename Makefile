# The two commands of the README: `make test` and `make run`.
# Both install the Debian packages they need, then build in build/ (Release)
# and, for the tests, in build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer).

PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev \
  qt6-base-dev libqscintilla2-qt6-dev python3
JOBS := -j2
MAKEFLAGS += --no-print-directory
BUILD := build
BUILD_ASAN := build-asan

.PHONY: test run bench deps release asan clean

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
	  $(BUILD)/bench/torvane-bench --inputs=$(BENCH_INPUTS) $(BENCH_ARGS); \
	else $(BUILD)/bench/torvane-bench $(BENCH_ARGS); fi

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

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
