# The link options of a Windows program that users are asked to trust, for quibex.exe and
# quibex-list.exe alike.
include_guard(GLOBAL)

# What Windows asks of a program it trusts: loaded at a random address (which needs the
# relocations that --dynamicbase keeps), its data never executed, and on 64 bits the whole
# address space open to that randomness. Recent linkers set these by default, older ones do not.
# No link time is written into the header, so that a build of the same sources is the same file
# byte for byte, wherever and whenever it is made.
function(quibex_trusted_windows_program target)
  if(NOT MINGW)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--dynamicbase,--nxcompat,--no-insert-timestamp")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(${target} PRIVATE "LINKER:--high-entropy-va")
  endif()
endfunction()
