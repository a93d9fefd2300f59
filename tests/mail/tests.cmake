# The parser's earlier walk, kept as the reference its replacement is checked
# against.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mail/reference_parser.cpp)
