# Writes the manual pages (compressed as Debian wants them) and the shell completions with the
# command-line program's hidden --help-man and --completions, which read its command table.
#   cmake -DCLI=questrel-cli-full -DOUT=folder -P WriteDocs.cmake
file(MAKE_DIRECTORY ${OUT}/man1 ${OUT}/completions)
foreach(program questrel questrel-cli)
  execute_process(COMMAND ${CLI} --help-man ${program} COMMAND gzip -9n
    OUTPUT_FILE ${OUT}/man1/${program}.1.gz RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "the manual page of ${program} could not be made: ${results}")
  endif()
endforeach()
foreach(shell bash zsh fish)
  execute_process(COMMAND ${CLI} --completions ${shell}
    OUTPUT_FILE ${OUT}/completions/questrel-cli.${shell} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${shell} completion could not be made: ${result}")
  endif()
endforeach()
