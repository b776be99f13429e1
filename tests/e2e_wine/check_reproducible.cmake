# Builds the 32-bit release programs twice, each time from its own copy of the sources and in
# its own build folder, under paths of different names and lengths, and checks that each program
# is the same byte for byte in both: nothing of when or where a build is made may end up in it.
#
#   cmake -DGIT=<git> -DSOURCE=<source folder> -DWORK=<scratch folder>
#         -P check_reproducible.cmake
#
# The copies hold the files that git tracks, as they are in the working tree, so that the check
# sees uncommitted changes too. WORK is emptied first; it is removed when the programs agree and
# kept for comparing them when they do not.

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${GIT}" ls-files WORKING_DIRECTORY "${SOURCE}"
                OUTPUT_VARIABLE tracked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${SOURCE} is not a git checkout, so the sources to copy are not known")
endif()
string(REGEX REPLACE "\n$" "" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")

# Both copies are made before either build, so that they are of the same sources.
set(checkouts "${WORK}/first/quibex" "${WORK}/the-second-checkout/of/quibex")
foreach(checkout IN LISTS checkouts)
  foreach(name IN LISTS tracked)
    # A tracked file that the working tree has deleted is not part of these sources.
    if(EXISTS "${SOURCE}/${name}")
      get_filename_component(folder "${checkout}/${name}" DIRECTORY)
      file(MAKE_DIRECTORY "${folder}")
      file(COPY_FILE "${SOURCE}/${name}" "${checkout}/${name}")
    endif()
  endforeach()
endforeach()

set(programs src/platform/win32/quibex.exe src/list_checker/win32/quibex-list.exe
    src/downloader/win32/naplox/NAPLOX.exe)
foreach(checkout IN LISTS checkouts)
  foreach(step "--preset;win32-i686;-DQUIBEX_BUILD_TESTS=OFF"
               "--build;--preset;win32-i686;--target;quibex;quibex_list;naplox")
    execute_process(COMMAND "${CMAKE_COMMAND}" ${step} WORKING_DIRECTORY "${checkout}"
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cmake ${step} failed in ${checkout}:\n${output}")
    endif()
  endforeach()
endforeach()

list(GET checkouts 0 first_checkout)
list(GET checkouts 1 second_checkout)
set(summary "")
foreach(program IN LISTS programs)
  set(first "${first_checkout}/build/win32-i686/${program}")
  set(second "${second_checkout}/build/win32-i686/${program}")
  file(SHA256 "${first}" first_hash)
  file(SHA256 "${second}" second_hash)
  if(NOT first_hash STREQUAL second_hash)
    file(SIZE "${first}" first_size)
    file(SIZE "${second}" second_size)
    message(FATAL_ERROR "two builds of the same sources differ:\n"
            "  ${first}: ${first_size} bytes, SHA-256 ${first_hash}\n"
            "  ${second}: ${second_size} bytes, SHA-256 ${second_hash}")
  endif()
  get_filename_component(name "${program}" NAME)
  string(APPEND summary "\n  ${name} ${first_hash}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "two builds in different folders are the same programs, by SHA-256:${summary}")
