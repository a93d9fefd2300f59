# The parser fuzzer needs clang's libFuzzer; g++ builds everything else, so the
# fuzzer is compiled by its own command from the parser's sources. CTest runs
# it for a bounded time over the fixture messages.
find_program(PENDREL_CLANGXX NAMES clang++ clang++-14)
if(PENDREL_CLANGXX)
  set(fuzz_sources
    ${CMAKE_SOURCE_DIR}/fuzz/message_parser_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/message_parser.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/delimiter_scan.cpp
    ${CMAKE_SOURCE_DIR}/tests/mail/reference_parser.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/mime_decoding.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/mime_parameters.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/charset_decoding.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/charset_labels.cpp
    ${CMAKE_SOURCE_DIR}/src/mail/html_text.cpp
    ${CMAKE_SOURCE_DIR}/src/text/base64.cpp
    ${CMAKE_SOURCE_DIR}/src/text/text.cpp)
  set(fuzz_binary ${CMAKE_BINARY_DIR}/fuzz/message_parser_fuzz)
  add_custom_command(
    OUTPUT ${fuzz_binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${PENDREL_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests ${fuzz_sources}
            -o ${fuzz_binary}
    DEPENDS ${fuzz_sources}
    COMMENT "Building the message parser fuzzer with clang"
    VERBATIM)
  add_custom_target(pendrel_parser_fuzz ALL DEPENDS ${fuzz_binary})
  add_test(NAME message_parser_fuzz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${CMAKE_SOURCE_DIR}/fuzz/run_fuzzer.sh ${fuzz_binary}
            ${CMAKE_SOURCE_DIR}/tests/fixtures/messages ${CMAKE_SOURCE_DIR}/fuzz/dictionary.txt)
  set_tests_properties(message_parser_fuzz PROPERTIES TIMEOUT 120)
endif()
