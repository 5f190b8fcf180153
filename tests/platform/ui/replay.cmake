# Replays a macro with ui_replay and compares its transcript with the expected one.
execute_process(COMMAND ${REPLAY} --transcript ${ACTUAL} ${MACRO}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ui_replay failed (${status}): ${errors}")
endif()
file(READ ${ACTUAL} actual)
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "The transcript differs from ${EXPECTED}:\n--- actual\n${actual}")
endif()
