# Benchmark of the connection tests against local servers; prints figures.
add_executable(pendrel_mail_connection_bench ${CMAKE_SOURCE_DIR}/bench/mail_connection_bench.cpp)
target_link_libraries(pendrel_mail_connection_bench PRIVATE pendrel_bridge pendrel_test_support)
target_include_directories(pendrel_mail_connection_bench PRIVATE ${CMAKE_SOURCE_DIR})
