# Everything goes through CMake; these targets are the short way in.
# A bare `make` only builds; `make demo` and `make test` first install what
# they need (tools/install-deps.sh, as root) or name what is missing.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

.PHONY: build help configure demo test deps deps-demo clean dos screens check-layers

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

help:
	@echo "make          build everything (installs nothing)"
	@echo "make demo     install the demo's packages, build the sample release and vtcmd, start the installer"
	@echo "make test     install every package the tests use, build everything, run the whole suite"
	@echo "make deps     install every package the tests use (tools/install-deps.sh test)"
	@echo "make dos      build the 16-bit DOS release (build/dos/)"
	@echo "make screens  render the README's pictures into docs/screens/"
	@echo "make check-layers  check that the libraries' symbol graph has no cycle and runs downwards"
	@echo "make clean    remove the build folder"
	@echo "BUILD=$(BUILD) (build folder), JOBS=$(JOBS) (parallel jobs)"

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

deps:
	@sh tools/install-deps.sh test

deps-demo:
	@sh tools/install-deps.sh demo

# Only what the demo runs: the sample release (installer image and packing
# tools) and the host command interpreter.
demo: deps-demo
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target sample_release vtcmd
	@VANTRELL_DEMO_AGAIN="make demo" sh tools/demo.sh $(BUILD)

test: deps
	@$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

dos: build
	bash tools/dos/build.sh $(BUILD)

check-layers: configure
	@cmake --build $(BUILD) -j $(JOBS) --target check_layers

screens: build
	sh tools/screenshots.sh $(BUILD) docs/screens
