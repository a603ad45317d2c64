# What the Linux cross builds share (cmake/aarch64-linux-gnu.cmake and
# cmake/arm-linux-gnueabihf.cmake set TAVR_CROSS_TRIPLET, the processor and
# the qemu-user program first). Debian's cross compiler, and the target's
# libraries installed beside the host's (multiarch: /usr/lib/<triplet>,
# /usr/include/<triplet>), which the cross compiler and CMake's searches
# find through the library architecture. The tests run under qemu-user,
# through ctest as the native ones; the target's dynamic loader and
# libraries are where its programs look for them, so qemu needs no prefix.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TAVR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVR_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TAVR_CROSS_TRIPLET})

# pkg-config (libvterm for the tests) reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TAVR_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(TAVR_QEMU ${TAVR_QEMU_PROGRAM})
if(TAVR_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVR_QEMU})
endif()
