# Compresses FROM into TO with gzip -9n (no name, no time: the same bytes every
# time): cmake -D GZIP=... -D FROM=... -D TO=... -P gzip.cmake
get_filename_component(folder "${TO}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GZIP}" -9nc "${FROM}" OUTPUT_FILE "${TO}" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${TO}")
  message(FATAL_ERROR "gzip could not compress ${FROM}")
endif()
