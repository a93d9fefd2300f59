# End-to-end tests: every tests/e2e/*.e2e.mjs drives the test build of the
# executable through WebDriver, each file with its own display and bus. They
# get the executable and the bus stand-in helper as arguments.
if(PENDREL_AUTOMATION)
  add_executable(pendrel_bus_standin ${CMAKE_SOURCE_DIR}/tests/e2e/bus_standin.cpp)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(pendrel_bus_standin PRIVATE PkgConfig::GIO PkgConfig::X11)
  # The loopback servers and private keyring of tests/support, for journeys in node.
  add_executable(pendrel_test_servers ${CMAKE_SOURCE_DIR}/tests/support/runner/test_servers.cpp)
  target_link_libraries(pendrel_test_servers PRIVATE pendrel_test_support)
  file(GLOB e2e_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.e2e.mjs
    ${CMAKE_SOURCE_DIR}/tests/startup/*.e2e.mjs)
  foreach(file ${e2e_files})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME e2e.${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/app_harness_session.sh ${NODE} ${file}
        $<TARGET_FILE:pendrel-test> $<TARGET_FILE:pendrel_bus_standin>
        $<TARGET_FILE:pendrel_test_servers>)
    # Bounds for a loaded two-core machine; a passing run takes a fraction.
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 600 LABELS e2e)
  endforeach()
  # The mail view's and the composer's runs start the sandbox stand-in on its fixed
  # ports; the accounts journeys send to and read from those ports too.
  foreach(name mail_view accounts composer message_frame)
    if(TEST e2e.${name})
      set_tests_properties(e2e.${name} PROPERTIES RESOURCE_LOCK sandbox)
    endif()
  endforeach()
  # The reader's run holds the sandbox's ports and the local model's default one.
  if(TEST e2e.reader_pane)
    set_tests_properties(e2e.reader_pane PROPERTIES RESOURCE_LOCK "sandbox;ai-model-port")
  endif()
endif()
