# How the Linux programs are compiled and linked (the native build and the
# ARM cross builds alike).
#
# Hardening: the flags Debian's dpkg-buildflags gives a package built with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (stack protector strong, FORTIFY,
# format checks, RELRO with immediate binding, PIE), on every library and
# program, so the shipped programs pass hardening-check (scripts/packages.sh).
# FORTIFY needs the optimiser, so a Debug build leaves it out; the sanitizer
# and fuzz builds keep their own checks instead.
#
# Start-up: a door starts at every call, and resolving the shared C++
# runtime's symbols used to be most of a visit's CPU. TAVR.EXE is therefore
# one static position-independent program (static-pie: nothing is looked up
# at start, and qemu-user runs the ARM door without the target's libraries)
# where the C library offers that (amd64, arm64; not Debian 12's armhf).
# It uses nothing of the C library that needs a shared module at run time
# (no user or host name look-ups, no character set conversion). The other
# programs are started by the sysop now and then and keep the shared C
# library (tavrcheck names owners through the system's user database), with
# the C++ runtime and libgcc linked in.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# OFF only to weigh what the hardening costs (bench/RESULTS.md).
option(TAVR_HARDENING "Debian's hardening flags on the Linux programs" ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

if(TAVR_HARDENING)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT TAVR_SANITIZE AND NOT TAVR_FUZZ)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Called once every program is defined (the top CMakeLists.txt). The
# sanitizers' runtimes cannot be linked statically: those builds link as
# before.
function(tavr_link_linux_programs)
  if(TAVR_SANITIZE OR TAVR_FUZZ)
    return()
  endif()
  # A static-pie program starts from the C library's rcrt1.o, which Debian
  # 12's armhf C library lacks: there the door links as the other programs.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=rcrt1.o
                  OUTPUT_VARIABLE _rcrt1 OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(_shared_c_library tavrcfg tavrcfg_fast tavrdump tavrcheck tavrwatch)
  if(IS_ABSOLUTE "${_rcrt1}")
    # After the objects, where it overrides the -pie CMake puts before them.
    foreach(program tavr tavr_fast tavr_bench)
      if(TARGET ${program})
        set_property(TARGET ${program} APPEND PROPERTY LINK_LIBRARIES -static-pie)
      endif()
    endforeach()
  else()
    message(STATUS "No static-pie here (no rcrt1.o): TAVR.EXE keeps the shared C library")
    list(APPEND _shared_c_library tavr tavr_fast tavr_bench)
  endif()
  foreach(program IN LISTS _shared_c_library)
    if(TARGET ${program})
      set_property(TARGET ${program} APPEND PROPERTY LINK_OPTIONS -static-libstdc++ -static-libgcc)
    endif()
  endforeach()
endfunction()
