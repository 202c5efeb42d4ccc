# make demo: install what is missing, build the plug-in and the host, run the demo script on the bundled
# example.
# make test: build everything (tests and benchmarks too), then every test through CTest.
# JOBS: the number of compile jobs (by default one per CPU).
BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)

# The threaded tests, built alone under ThreadSanitizer by make tsan.
TSAN_TESTS := test_report_engine test_objects_values test_objects_info test_rules_engine test_platform_pelorin test_platform_xls test_platform_win
empty :=
space := $(empty) $(empty)

.PHONY: all deps configure build demo test tsan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DMETROLIS_SANITIZE=$(SANITIZE) > $(BUILD).configure.log 2>&1 \
		|| (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Only what the demo runs: the tests and benchmarks are left to make test.
demo: configure
	@cmake --build $(BUILD) -j$(JOBS) --target metrolis pelorin
	$(BUILD)/bin/pelorin --script examples/demo.pls

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMETROLIS_TSAN=ON > build-tsan.configure.log 2>&1 \
		|| (cat build-tsan.configure.log; exit 1)
	@cmake --build build-tsan -j$(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j$(JOBS) \
		-L '^($(subst $(space),|,$(TSAN_TESTS)))$$'

fuzz: deps
	scripts/run-fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz build*.configure.log
