# make demo: install what is missing, build, run the demo script on the bundled example.
# make test: the same build, then every test through CTest.
BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)

.PHONY: all deps configure build demo test fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DMETROLIS_SANITIZE=$(SANITIZE) > $(BUILD).configure.log 2>&1 \
		|| (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

demo: build
	$(BUILD)/bin/pelorin --script examples/demo.pls

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

fuzz: deps
	scripts/run-fuzz

clean:
	rm -rf build build-asan build-fuzz build*.configure.log
