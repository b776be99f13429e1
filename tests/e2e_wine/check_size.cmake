# Checks that a shipped program of a Windows release build is within its size budget. The budget
# is the one that docs/costs.md states, in the row of the program's size, so that the document
# and the test cannot differ.
#
#   cmake -DEXE=<program> -DCOSTS=<docs/costs.md> -P check_size.cmake

cmake_minimum_required(VERSION 3.25)

get_filename_component(program "${EXE}" NAME)
file(READ "${COSTS}" costs)
string(REPLACE "." "\\." program_pattern "${program}")
set(row "\n\\| Size of the stripped `${program_pattern}`[^|\n]*\\|[^|\n]*\\|")
if(NOT costs MATCHES "${row} at most ([0-9,]+) bytes")
  message(FATAL_ERROR "${COSTS} states no budget for ${program} (a row \"| Size of the stripped "
                      "`${program}` ... | ... | at most <bytes> bytes ... |\")")
endif()
string(REPLACE "," "" budget "${CMAKE_MATCH_1}")

file(SIZE "${EXE}" size)
if(size GREATER budget)
  math(EXPR over "${size} - ${budget}")
  message(FATAL_ERROR "${program} is ${size} bytes, ${over} bytes over its budget of ${budget} "
                      "bytes (${COSTS})")
endif()
message(STATUS "${program}: ${size} bytes, within its budget of ${budget} bytes")
