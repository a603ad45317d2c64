# The Linux side of the Windows end-to-end tests (see CMakeLists.txt).
add_executable(tcp_caller tcp_caller.cpp)

add_executable(windows_door_e2e_test door_e2e_test.cpp windows_board.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/door.cpp)
target_link_libraries(windows_door_e2e_test PRIVATE tavr_test_harness tavr_hostlink GTest::gtest_main)
target_compile_definitions(windows_door_e2e_test PRIVATE
  TAVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVR_TCP_CALLER="$<TARGET_FILE:tcp_caller>")
add_dependencies(windows_door_e2e_test tcp_caller)
gtest_discover_tests(windows_door_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

add_executable(windows_cfg_e2e_test cfg_e2e_test.cpp windows_board.cpp)
target_link_libraries(windows_cfg_e2e_test PRIVATE tavr_test_harness GTest::gtest_main)
target_compile_definitions(windows_cfg_e2e_test PRIVATE
  TAVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVR_TCP_CALLER="$<TARGET_FILE:tcp_caller>")
gtest_discover_tests(windows_cfg_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

if(TARGET tavr_soak_support)
  add_executable(windows_soak_test soak_test.cpp windows_board.cpp)
  target_link_libraries(windows_soak_test PRIVATE tavr_soak_support GTest::gtest_main)
  target_compile_definitions(windows_soak_test PRIVATE
    TAVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVR_TCP_CALLER="$<TARGET_FILE:tcp_caller>")
  gtest_discover_tests(windows_soak_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600)
endif()
