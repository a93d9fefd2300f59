target_link_libraries(${target} PRIVATE pendrel_shell pendrel_app)
