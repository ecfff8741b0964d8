# Everything goes through CMake; these targets are the short way in.
# A bare `make` only builds; `make demo` and `make test` first install what
# they need (tools/install-deps.sh, as root) or name what is missing.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

# make web: the page that runs the DOS release on FreeDOS in a browser.
WEB_PORT ?= 8086
WEB := $(BUILD)/web

.PHONY: build help configure demo test deps deps-demo clean dos screens check-layers install web

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

help:
	@echo "make          build everything (installs nothing)"
	@echo "make demo     install the demo's packages, build the sample release and vtcmd, start the installer"
	@echo "make test     install every package the tests use, build everything, run the whole suite"
	@echo "make deps     install every package the tests use (tools/install-deps.sh test)"
	@echo "make dos      build the 16-bit DOS release (build/dos/)"
	@echo "make screens  render the README's pictures into docs/screens/"
	@echo "make install  install vtpack, vtstamp, vtsample, vtcmd and their manual pages"
	@echo "              into PREFIX=$(PREFIX) (bin/, share/man/man1/), below DESTDIR when set"
	@echo "make check-layers  check that the libraries' symbol graph has no cycle and runs downwards"
	@echo "make web      build the DOS release into a web page on FreeDOS and serve it on 127.0.0.1"
	@echo "              (RELEASE=DIR another release, WEB_PORT=$(WEB_PORT), VANTRELL_FREEDOS_FLOPPY=IMAGE)"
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

# Only the tools are built for it; DESTDIR goes before PREFIX (staged installs).
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vtpack vtstamp vtsample vtcmd
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)

dos: build
	bash tools/dos/build.sh $(BUILD)

check-layers: configure
	@cmake --build $(BUILD) -j $(JOBS) --target check_layers

screens: build
	sh tools/screenshots.sh $(BUILD) docs/screens

# v86 and playwright-core exactly as web/package-lock.json pins them.
$(WEB)/node_modules/.package-lock.json: web/package.json web/package-lock.json
	@command -v npm >/dev/null || { echo "make web: npm is missing (tools/install-deps.sh test installs it)" >&2; exit 1; }
	@mkdir -p $(WEB)
	@cp web/package.json web/package-lock.json $(WEB)/
	@cd $(WEB) && npm ci --no-audit --no-fund --loglevel=error

# Without RELEASE the page carries the sample DOS release of `make dos`.
web: $(WEB)/node_modules/.package-lock.json $(if $(RELEASE),,dos)
	@python3 tools/web/webpage.py --release "$(or $(RELEASE),$(BUILD)/dos)" --modules $(WEB)/node_modules --out $(WEB)/site
	@exec python3 tools/web/serve.py $(WEB)/site $(WEB_PORT)
