# The two commands of the README:
#   make demo   builds the door and plays a local visit in the sample host game
#   make test   installs what the tests need, builds, runs every test (ctest)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifneq ($(CI),)
CMAKE_FLAGS += -DTAVR_WERROR=ON
endif

.PHONY: all deps build-deps configure build demo test bench install clean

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

clean:
	rm -rf $(BUILD)
