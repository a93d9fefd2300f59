# Workspace save time beside a plain write and fsync (figures only).
add_executable(pendrel_workspace_bench ${CMAKE_SOURCE_DIR}/bench/workspace_save_bench.cpp)
target_link_libraries(pendrel_workspace_bench PRIVATE pendrel_workspace pendrel_runtime)
