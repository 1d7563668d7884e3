# The real-terminal tests start tui_driver inside a private tmux server; they share no
# state with other tests but drive a terminal, so they run one at a time.
add_executable(tui_driver "${CMAKE_CURRENT_LIST_DIR}/tui_driver.cpp")
target_link_libraries(tui_driver PRIVATE ovk_all ovk_warnings)

set(tui_terminal_test_DEFINITIONS "OVK_TUI_DRIVER=\"$<TARGET_FILE:tui_driver>\"")
set(tui_terminal_test_DEPENDS tui_driver)
set(tui_terminal_test_PROPERTIES RUN_SERIAL TRUE)
