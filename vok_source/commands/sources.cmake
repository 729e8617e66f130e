# vok's commands, one pair each (NAME_command), and the helpers they share:
# what opens files by name, prints and gives the exit status. main.cpp, a
# level up, holds the table of commands, their options and the help.
set(VOK_COMMAND_SOURCES)
foreach(name check_command compile_command cut_command diff_command import_command lsp_command
             midi_command print_command score_command show_command svg_command
             input_file output_file problem_output profile_options roll_command roll_source)
  list(APPEND VOK_COMMAND_SOURCES "${CMAKE_CURRENT_LIST_DIR}/${name}.cpp")
endforeach()
set(VOK_COMMAND_INCLUDE_DIR "${CMAKE_CURRENT_LIST_DIR}")
