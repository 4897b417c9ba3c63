# Thin wrapper over CMake; see README.md.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all setup configure check check-asan demo install uninstall bench fuzz clean

all: setup configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup.sh

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

check: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	@scripts/demo.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs rm -f < $(BUILD)/install_manifest.txt; fi

bench: all
	@if [ -x bench/run.sh ]; then bench/run.sh $(BUILD); else echo "bench: no benchmarks yet"; fi

fuzz: setup
	@if [ -x fuzz/run.sh ]; then fuzz/run.sh; else echo "fuzz: no fuzz targets yet"; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
