# vok's library: readers and writers on streams, the check, the importers,
# the drawing and the language server, which never open a file by name,
# print or exit. VOK_LIBRARY_SOURCES is what the page links too;
# VOK_LIBRARY_NATIVE_SOURCES is the rest, which the page does without: the
# editors' checked text, fixes and language server, the diff of two rolls,
# and the unpacking of .mxl with zlib (the browser unpacks it itself).
set(VOK_LIBRARY_SOURCES)
foreach(name check decompile diagnostics file_kind import_words lenient_roll midi_file note_names
             musicxml mxl_file pdf_writer repeat_check roll_midi roll_reader row_range
             score_from_song score_timing score_walker shown_text song strip_cut strip_print strip_profile svg utf16_text xml_bounds zip_archive)
  list(APPEND VOK_LIBRARY_SOURCES "${CMAKE_CURRENT_LIST_DIR}/${name}.cpp")
endforeach()
set(VOK_LIBRARY_NATIVE_SOURCES)
foreach(name checked_text fixes language_server lsp_framing roll_diff zip_inflate)
  list(APPEND VOK_LIBRARY_NATIVE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/${name}.cpp")
endforeach()
set(VOK_LIBRARY_INCLUDE_DIR "${CMAKE_CURRENT_LIST_DIR}")
