# Parser throughput beside GMime 3; built only when GMime's headers are found.
pkg_check_modules(GMIME IMPORTED_TARGET gmime-3.0)
if(GMIME_FOUND)
  add_executable(pendrel_parser_bench ${CMAKE_SOURCE_DIR}/bench/parser_bench.cpp)
  target_link_libraries(pendrel_parser_bench PRIVATE pendrel_mail PkgConfig::GMIME)
endif()
