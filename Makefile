# The two commands of the README:
#   make demo   builds the door and plays a local visit in the sample host game
#   make test   installs what the tests need, builds, runs every test (ctest)
# and for Windows boards (cross-built with mingw-w64, tested under Wine):
#   make windows           TAVR.EXE, TAVRCFG.EXE, tavrdump.exe in $(WINDOWS_BUILD)/bin
#   make test-windows      their tests under Wine (a throw-away Wine prefix)
#   make windows-package   the door directory as a zip for a Windows sysop
# for Raspberry Pi boards (cross-built with Debian's cross compilers, tested
# under qemu-user):
#   make linux-arm64       every Linux program for arm64 in $(ARM64_BUILD)/bin
#   make linux-armhf       the same for armhf (32-bit ARM) in $(ARMHF_BUILD)/bin
#   make test-arm64        the arm64 build's tests under qemu-user (test-armhf too)
#   make bench-arm64       the arm64 door's bytes on the wire beside this machine's door
# with the host directory on a network file system (as root: namespaces, mounts):
#   make test-netshare     the soak and the held-file case on GlusterFS, two clients
# and the packages a sysop downloads:
#   make packages          a .deb for amd64, arm64 and armhf and the Windows zip, in $(DIST)
#   make package-test      this machine's .deb alone, installed into a fresh root and
#                          set up as the manual says (faster than make packages)
# The build mode of `make build` and `make test` (CMakePresets.json:
# default, werror, asan); asan builds in build-asan.
PRESET ?= default
BUILD ?= $(if $(filter asan,$(PRESET)),build-asan,build)
WINDOWS_BUILD ?= build-windows
ARM64_BUILD ?= build-arm64
ARMHF_BUILD ?= build-armhf
DIST ?= dist
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# CI builds with warnings as errors, also when CMAKE_FLAGS is given on the
# command line (the sanitizer pass of .ci/run): hence override.
ifneq ($(CI),)
override CMAKE_FLAGS += -DTAVR_WERROR=ON
endif

.PHONY: all deps build-deps configure build demo test bench install clean \
	windows-deps windows test-windows windows-package bench-windows \
	linux-arm64 linux-armhf test-arm64 test-armhf bench-arm64 package-deps packages \
	package-test netshare-deps test-netshare

all: build

deps:
	@sh scripts/setup-deps.sh

build-deps:
	@sh scripts/setup-deps.sh --build

configure:
	cmake --preset $(PRESET) -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target tavr tavrdump
	@sh scripts/demo.sh $(BUILD)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps build
	@sh bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

windows-deps:
	@sh scripts/setup-deps.sh --windows

windows: windows-deps
	cmake --preset windows -B $(WINDOWS_BUILD) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The unit tests run under Wine through ctest; the end-to-end tests run from
# the Linux build, driving the Windows programs under Wine.
test-windows: deps windows build
	@sh scripts/test-windows.sh $(WINDOWS_BUILD) $(BUILD) $(JOBS)

# The bytes-on-the-wire figure of the Windows door under Wine, beside the
# Linux door's.
bench-windows: deps windows build
	cmake --build $(BUILD) --target windows_wire_bench tavr -j $(JOBS)
	@sh scripts/test-windows.sh $(WINDOWS_BUILD) $(BUILD) $(JOBS) --bench

windows-package: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP -C RelWithDebInfo

# The Linux cross builds: $(call cross_build,DEBIAN-ARCH,BUILD-DIR), the
# preset of the same name.
define cross_build
	@sh scripts/setup-deps.sh --$(1)
	cmake --preset $(1) -B $(2) $(CMAKE_FLAGS)
	cmake --build $(2) -j $(JOBS)
endef

linux-arm64:
	$(call cross_build,arm64,$(ARM64_BUILD))

linux-armhf:
	$(call cross_build,armhf,$(ARMHF_BUILD))

# ctest runs every test program under qemu-user (the toolchain's emulator);
# the tests start the build's programs through it too.
test-arm64: linux-arm64
	cd $(ARM64_BUILD) && ctest --output-on-failure -j $(JOBS)

test-armhf: linux-armhf
	cd $(ARMHF_BUILD) && ctest --output-on-failure -j $(JOBS)

# The same scripted visit by this machine's door and by the arm64 door
# under qemu-user: every byte to the caller the same.
bench-arm64: deps build linux-arm64
	cmake --build $(BUILD) --target cross_wire_bench tavr -j $(JOBS)
	$(BUILD)/bin/cross_wire_bench arm64 $(ARM64_BUILD)/bin "$$(command -v qemu-aarch64)"

netshare-deps:
	@sh scripts/setup-deps.sh --netshare

# A GlusterFS server and two clients in network namespaces of their own, the
# host directory mounted at one path on both with the manual's settings: the
# soak with its nodes split over the two clients, and a note file held on
# one client while a visit on the other awards (tests/netshare/run.sh).
test-netshare: deps netshare-deps build
	@bash tests/netshare/run.sh $(BUILD)

package-deps:
	@sh scripts/setup-deps.sh --package

# Each build's own package (cpack: .deb or zip), checked by lintian, all
# gathered in $(DIST).
packages: package-deps build linux-arm64 linux-armhf windows
	@sh scripts/packages.sh $(DIST) $(BUILD) $(ARM64_BUILD) $(ARMHF_BUILD) $(WINDOWS_BUILD)

package-test: package-deps build
	cd $(BUILD) && rm -f ./*.deb && cpack -C RelWithDebInfo >cpack.log
	@sh scripts/package-test.sh $(BUILD)/tavr_*_$$(dpkg --print-architecture).deb

# The format and plain-text checks (scripts/lint.sh; clang-format 14), and
# the one reformatting of the C++ sources by .clang-format.
.PHONY: lint format
lint:
	@sh scripts/setup-deps.sh --lint
	@sh scripts/lint.sh

format:
	@sh scripts/setup-deps.sh --lint
	@sh scripts/lint.sh --fix

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(ARM64_BUILD) $(ARMHF_BUILD) $(DIST)
