# Benchmark of one send through a local SMTP server; prints figures.
add_executable(pendrel_send_bench ${CMAKE_SOURCE_DIR}/bench/send_bench.cpp)
target_link_libraries(pendrel_send_bench PRIVATE pendrel_bridge pendrel_test_support)
target_include_directories(pendrel_send_bench PRIVATE ${CMAKE_SOURCE_DIR})
