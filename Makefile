# kxbrowser: `make run` builds and starts the browser, `make test` builds and runs every test.
# Both install the Debian packages they need when some are missing.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PACKAGES := cmake pkg-config g++ make libgtkmm-3.0-dev libwebkit2gtk-4.1-dev \
	libespeak-ng-dev espeak-ng-data libpcre2-dev libpoppler-glib-dev libpng-dev zlib1g-dev libjpeg-dev libgtest-dev \
	libx11-dev xvfb xauth adwaita-icon-theme fonts-dejavu-core
TEST_PACKAGES := cups cups-client printer-driver-cups-pdf poppler-utils
# KX_WERROR=ON turns every compiler warning into an error (continuous integration does).
KX_WERROR ?= OFF
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

.PHONY: all deps test-deps build run test test-asan fuzz bench install clean

all: build

deps:
	@./scripts/install-packages.sh $(PACKAGES)

test-deps:
	@./scripts/install-packages.sh $(PACKAGES) $(TEST_PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKX_WERROR=$(KX_WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./$(BUILD_DIR)/kxbrowser $(ARGS); \
	else $(XVFB) ./$(BUILD_DIR)/kxbrowser $(ARGS); fi

# The tests always get a virtual display of their own: a known screen size, no windows on the desktop.
test: test-deps build
	$(XVFB) sh -c 'cd $(BUILD_DIR) && ctest --output-on-failure'

# The unit and GUI tiers under AddressSanitizer and UndefinedBehaviorSanitizer, and of the engine
# tier the window of 100 shown tabs whose first tab opens a new window. Leaks are traced through
# the system libraries (built without frame pointers), so that the suppressions match.
ASAN_ENV := LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: test-deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_WERROR=$(KX_WERROR)
	cmake --build build-asan -j $(JOBS) --target unit_tests gui_tests engine_tests
	$(XVFB) env $(ASAN_ENV) sh -c 'cd build-asan && ctest --output-on-failure -L "^(unit|gui)$$" && \
		ctest --output-on-failure -R "AllHundredTabsShown"'

fuzz: deps
	@./scripts/install-packages.sh clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON -DKX_TESTS=OFF -DKX_WERROR=$(KX_WERROR)
	cmake --build build-fuzz -j $(JOBS) --target fuzzers

bench: build
	@./bench/run-all.sh $(BUILD_DIR)

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
