# The two commands of the README:
#   make demo   builds the door and plays a local visit in the sample host game
#   make test   installs what the tests need, builds, runs every test (ctest)
# and for Windows boards (cross-built with mingw-w64, tested under Wine):
#   make windows           TAVR.EXE, TAVRCFG.EXE, tavrdump.exe in $(WINDOWS_BUILD)/bin
#   make test-windows      their tests under Wine (a throw-away Wine prefix)
#   make windows-package   the door directory as a zip for a Windows sysop
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# CI builds with warnings as errors, also when CMAKE_FLAGS is given on the
# command line (the sanitizer pass of .ci/run): hence override.
ifneq ($(CI),)
override CMAKE_FLAGS += -DTAVR_WERROR=ON
endif

.PHONY: all deps build-deps configure build demo test bench install clean \
	windows-deps windows test-windows windows-package bench-windows

all: build

deps:
	@sh scripts/setup-deps.sh

build-deps:
	@sh scripts/setup-deps.sh --build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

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
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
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

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
