# End-to-end tests: every tests/e2e/*.e2e.mjs drives the test build of the
# executable through WebDriver, each file with its own display and bus.
if(PENDREL_AUTOMATION)
  find_program(NODE node REQUIRED)
  file(GLOB e2e_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.e2e.mjs)
  foreach(file ${e2e_files})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME e2e.${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/app_harness_session.sh ${NODE} ${file} $<TARGET_FILE:pendrel-test>)
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 180 LABELS e2e)
  endforeach()
endif()
