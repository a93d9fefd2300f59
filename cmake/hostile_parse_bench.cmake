# Parse time of hostile messages beside benign ones of the same size; prints figures.
add_executable(pendrel_hostile_parse_bench ${CMAKE_SOURCE_DIR}/bench/hostile_parse_bench.cpp)
target_link_libraries(pendrel_hostile_parse_bench PRIVATE pendrel_mail)
target_include_directories(pendrel_hostile_parse_bench PRIVATE ${CMAKE_SOURCE_DIR})
