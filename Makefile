# make demo: install what is missing, build the plug-in and the host, run the demo script on the bundled
# example.
# make test: build everything (tests and benchmarks too), then every test through CTest.
# make bench: build the benchmarks in Release (build-release) and print the table of bench/README.md.
# JOBS: the number of compile jobs (by default one per CPU).
BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)

# The threaded tests, built alone under ThreadSanitizer by make tsan.
TSAN_TESTS := test_data test_report_engine test_objects_values test_objects_info test_rules_engine test_platform_pelorin test_platform_pelorin_step test_platform_pelorin_geometry test_platform_pelorin_ifc test_platform_xls test_platform_win
empty :=
space := $(empty) $(empty)

.PHONY: all deps configure build demo test bench tsan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DMETROLIS_SANITIZE=$(SANITIZE) > $(BUILD).configure.log 2>&1 \
		|| (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Only what the demo runs: the tests and benchmarks are left to make test. The compiler's lines go to a log
# (shown when the build fails), and the demo's settings and registry to a fresh home of its own in the
# build folder, so that the user's own stay as they were and every run starts as a new user would.
DEMO_HOME := $(BUILD)/demo-home
demo: configure
	@echo "building the plug-in and the host in $(BUILD)/ (log: $(BUILD).demo-build.log)"
	@cmake --build $(BUILD) -j$(JOBS) --target metrolis pelorin > $(BUILD).demo-build.log 2>&1 \
		|| (tail -n 40 $(BUILD).demo-build.log; exit 1)
	@rm -rf $(DEMO_HOME)
	XDG_DATA_HOME=$(DEMO_HOME)/data XDG_CONFIG_HOME=$(DEMO_HOME)/config $(BUILD)/bin/pelorin --script examples/demo.pls

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Each benchmark's own build, held apart from the tests' build: the figures are a Release build's.
bench: deps
	bench/run-table --jobs $(JOBS) $(if $(CPUS),--cpus $(CPUS))

tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMETROLIS_TSAN=ON > build-tsan.configure.log 2>&1 \
		|| (cat build-tsan.configure.log; exit 1)
	@cmake --build build-tsan -j$(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j$(JOBS) \
		-L '^($(subst $(space),|,$(TSAN_TESTS)))$$'

fuzz: deps
	scripts/run-fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz build-release build*.configure.log build*.demo-build.log
