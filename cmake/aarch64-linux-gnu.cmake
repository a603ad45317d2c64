# Cross-building the Linux programs for 64-bit ARM (Debian's arm64: a
# Raspberry Pi 3 or later with a 64-bit system) with Debian's cross compiler:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# (make linux-arm64; scripts/setup-deps.sh --arm64 installs what it needs).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVR_CROSS_TRIPLET aarch64-linux-gnu)
set(TAVR_QEMU_PROGRAM qemu-aarch64)
set(TAVR_DEB_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
