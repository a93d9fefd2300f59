# Benchmarks of the service probe and of discovery's corporate fallback; both
# run in a private network namespace and print figures.
foreach(bench probe discovery)
  add_executable(pendrel_${bench}_bench ${CMAKE_SOURCE_DIR}/bench/${bench}_bench.cpp)
  target_link_libraries(pendrel_${bench}_bench PRIVATE pendrel_bridge pendrel_test_support)
  target_include_directories(pendrel_${bench}_bench PRIVATE ${CMAKE_SOURCE_DIR})
endforeach()
