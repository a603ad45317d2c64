# Cross-building the Linux programs for 32-bit ARM with hardware floating
# point (Debian's armhf: the older Raspberry Pis, and a 32-bit system on a
# newer one) with Debian's cross compiler:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# (make linux-armhf; scripts/setup-deps.sh --armhf installs what it needs).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TAVR_CROSS_TRIPLET arm-linux-gnueabihf)
set(TAVR_QEMU_PROGRAM qemu-arm)
set(TAVR_DEB_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
