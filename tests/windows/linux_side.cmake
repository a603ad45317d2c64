# The Linux side of the Windows end-to-end tests (see CMakeLists.txt).
add_executable(tcp_caller tcp_caller.cpp)

if(TARGET tavr_soak_support)
  add_library(tavr_windows_support STATIC windows_board.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/door.cpp)
  target_link_libraries(tavr_windows_support PUBLIC tavr_soak_support GTest::gtest)
  target_compile_definitions(tavr_windows_support PRIVATE
    TAVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVR_TCP_CALLER="$<TARGET_FILE:tcp_caller>")
  add_dependencies(tavr_windows_support tcp_caller)

  # Each program is one end-to-end test file. scripts/test-windows.sh runs
  # them (make test-windows), not ctest: they need the Windows build.
  foreach(_test door_e2e cfg_e2e soak)
    if(_test STREQUAL soak)
      add_executable(windows_${_test}_test ${_test}_test.cpp wire_test.cpp)
    else()
      add_executable(windows_${_test}_test ${_test}_test.cpp)
    endif()
    target_link_libraries(windows_${_test}_test PRIVATE tavr_windows_support GTest::gtest_main)
  endforeach()
endif()
