# Thin wrapper over CMake; see README.md.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# ON turns warnings into errors. CI sets it; it is off by default so that a newer
# compiler's new warning does not stop a user's build.
WERROR ?= OFF

.PHONY: all setup configure check check-asan check-install check-fresh demo install uninstall bench bench-quality fuzz fuzz-replay clean

all: setup configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup.sh

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DSUITE_WERROR=$(WERROR) >/dev/null

check: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DSUITE_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	@scripts/demo.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then tr '\n' '\0' < $(BUILD)/install_manifest.txt | xargs -0 rm -f --; fi

# Installs into a temporary prefix, checks the programs and manual pages, uninstalls.
check-install: all
	@scripts/check_install.sh $(BUILD)

# The README's fresh-machine commands on a minimal Debian 12 (needs root, debootstrap
# and the package servers; a few minutes).
check-fresh:
	@scripts/check_fresh_debian.sh

bench: all
	@bench/run.sh $(BUILD)

# pressel -trellis against pressel at equal Butteraugli and SSIM (bench/quality/).
bench-quality: all
	@bench/quality/run.sh $(BUILD)

fuzz: setup
	@FUZZ_BUILD=$(FUZZ_BUILD) WERROR=$(WERROR) fuzz/run.sh

# The fuzz targets built with clang, each run once over its regression inputs.
fuzz-replay: setup
	@FUZZ_BUILD=$(FUZZ_BUILD) WERROR=$(WERROR) fuzz/run.sh --replay

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
