# Benchmark of one 50-message synchronisation from a local Dovecot; prints figures.
add_executable(pendrel_sync_bench ${CMAKE_SOURCE_DIR}/bench/sync_bench.cpp)
target_link_libraries(pendrel_sync_bench PRIVATE pendrel_bridge pendrel_test_support)
target_include_directories(pendrel_sync_bench PRIVATE ${CMAKE_SOURCE_DIR})
