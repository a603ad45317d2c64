# The Linux side of the Windows end-to-end tests (see CMakeLists.txt).
add_executable(tcp_caller tcp_caller.cpp)
# The serial line's caller, and the null-modem cable's modem lines for
# Wine (a library preloaded into the Wine processes; test-only, never
# installed).
add_executable(serial_caller serial_caller.cpp)
add_library(null_modem SHARED null_modem.c)
target_link_libraries(null_modem PRIVATE ${CMAKE_DL_LIBS})
# Loaded into Wine, it takes no sanitizer runtime along; it keeps the
# hardening every source of the build is compiled with (the packages'
# check reads the compile commands).
set_target_properties(null_modem PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-fstack-protector-strong"
                                            LINK_OPTIONS "")

if(TARGET tavr_soak_support)
  add_library(tavr_windows_support STATIC windows_board.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/door.cpp)
  target_link_libraries(tavr_windows_support PUBLIC tavr_soak_support GTest::gtest)
  target_compile_definitions(tavr_windows_support PRIVATE
    TAVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVR_TCP_CALLER="$<TARGET_FILE:tcp_caller>"
    TAVR_SERIAL_CALLER="$<TARGET_FILE:serial_caller>" TAVR_NULL_MODEM="$<TARGET_FILE:null_modem>")
  add_dependencies(tavr_windows_support tcp_caller serial_caller null_modem)

  # Each program is one end-to-end test file. scripts/test-windows.sh runs
  # them (make test-windows), not ctest: they need the Windows build.
  foreach(_test door_e2e serial_e2e cfg_e2e soak)
    if(_test STREQUAL soak)
      add_executable(windows_${_test}_test ${_test}_test.cpp wire_test.cpp)
    else()
      add_executable(windows_${_test}_test ${_test}_test.cpp)
    endif()
    target_link_libraries(windows_${_test}_test PRIVATE tavr_windows_support GTest::gtest_main)
  endforeach()
endif()
