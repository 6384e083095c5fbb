# The two commands a player or developer needs:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds, and runs every test
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: play test test-asan test-tsan test-fuzz build deps configure bench clean web web-serve test-web

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer with leaks on:
# the one extra full build (benchmarks left out). Libraries stay loaded (keep_libraries_loaded,
# preloaded), so GL drivers' memory is not reported from closed modules; tools/lsan.supp names
# only system libraries (Mesa's GL modules, D-Bus). Mesa's shader cache is off: its thread still
# writing new shaders to disk as the process exits crashes LeakSanitizer's exit-time scan.
ASAN_ENV := LD_PRELOAD=$(CURDIR)/build/asan/tests/libkeep_libraries_loaded.so \
  MESA_SHADER_CACHE_DISABLE=true \
  ASAN_OPTIONS=verify_asan_link_order=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The threaded parts under ThreadSanitizer: the ad SDKs (label `ads`), the background scene load
# and the store's checkpoint thread (label `threads`). Only their targets are built, so CI
# stays lean. Mesa's software driver races inside itself (tools/tsan.supp).
TSAN_TARGETS := ads_sdk_test ads_test scene_test prefs_test

# The readers of outside input under libFuzzer (clang), a fixed number of inputs each (fuzz/).
FUZZ_TARGETS := scene_fuzz store_fuzz scenario_fuzz config_fuzz navmesh_fuzz command_line_fuzz model_fuzz

deps:
	@tools/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	@$(BUILD_DIR)/app/pillion

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan JOBS=$(JOBS)
	@$(MAKE) --no-print-directory test-tsan JOBS=$(JOBS)
	@$(MAKE) --no-print-directory test-fuzz JOBS=$(JOBS)
	@$(MAKE) --no-print-directory test-web WEB_JOBS=$(JOBS)

test-asan: deps
	@cmake --preset asan -DPILLION_SKIP=bench >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@cd build/asan && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target $(TSAN_TARGETS)
	@cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L "ads|threads"

test-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@cd build/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz

# The game in a browser (README "In a browser"): emscripten and Chromium from Debian, the
# libraries built once from Debian's source packages into $$XDG_CACHE_HOME/pillion-web, then
# the page in build/web/dist. emscripten's tools need Debian's node modules (acorn).
WEB_JOBS ?= 4
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	@tools/web/install-deps.sh
	@prefix=$$(JOBS=$(WEB_JOBS) tools/web/build-deps.sh) && \
	  $(WEB_ENV) cmake --preset web -DPILLION_WEB_PREFIX="$$prefix" >/dev/null && \
	  $(WEB_ENV) cmake --build build/web -j $(WEB_JOBS) --target pillion

web-serve: web
	@tools/web/serve.py

# The page in headless Chromium (software GL): the first menu frame, the autopilot's level 1,
# the saved cash across page loads, a refused or damaged IndexedDB, sound on the first key,
# touch, a gamepad, a hidden tab, no WebGL (tests/web/page_test.py); screenshots and the
# console in build/web/test-output.
# A stall of Chromium's (exit 3: it stopped answering, seen only on a heavily loaded machine) gets
# one more run in a fresh browser, said loudly; a check that fails does not.
test-web: web
	@python3 tests/web/page_test.py --dist build/web/dist --out build/web/test-output; rc=$$?; \
	if [ $$rc -eq 3 ]; then \
	  echo "test-web: Chromium stopped answering; running the browser test once more"; \
	  python3 tests/web/page_test.py --dist build/web/dist --out build/web/test-output; rc=$$?; \
	fi; exit $$rc

# Every benchmark, then each figure beside its reference and target (docs/performance.md).
bench: build
	@tools/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf build
