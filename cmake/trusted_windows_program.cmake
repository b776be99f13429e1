# How a Windows program of this project is made: quibex.exe, quibex-list.exe and NAPLOX.exe each
# take everything from the one function below, so that no program can miss a flag, a resource or
# a runtime setting that the others have. Included once, by the top folder of a Windows build,
# after branding.cmake, so that the resource compiler is enabled for every folder below.
include_guard(GLOBAL)
enable_language(RC)

# An MSVC build links the C and C++ runtimes in, as the MinGW build does with -static. Every
# target of the build takes the same runtime, the programs and every library they link, and the
# tests' programs with them: objects built for the static and for the DLL runtime cannot be
# linked together.
set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")

# Every function and every object in a section of its own, so that the linker of a release
# program can drop what the program does not reach (--gc-sections, below): the libraries of the
# project hold code for all three programs and for the tests. The unwind tables keep every
# function of an object that is linked, so what counts most is which objects a program pulls in
# (docs/costs.md).
if(MINGW)
  add_compile_options($<$<CONFIG:MinSizeRel>:-ffunction-sections>
                      $<$<CONFIG:MinSizeRel>:-fdata-sections>)
endif()

# quibex_trusted_windows_program(<target>
#     OUTPUT_NAME <file name without .exe>   DESCRIPTION <what the program is, "version check">
#     SOURCES <source>...                    [LIBRARIES <library>...]
#     [GUI] [MANIFEST] [ICON <icon file>])
#
# Makes the program <target>: a Unicode program (wWinMain for a GUI program, wmain for a console
# one), the runtimes linked in, no symbols in the release build, the link options of a program
# that Windows trusts, and the version resource with the publisher's names, its FileDescription
# the product's name and version before DESCRIPTION (Explorer and the Task Manager show it as the
# program's name, where a publisher's users look for their product). MANIFEST gives it the
# project's manifest (windows_program.manifest.in): no elevation, the Windows versions it is
# written for, and for a program with windows their look. A GUI program has no console
# and gets no message on an uncaught exception; a console program gets one fixed line.
function(quibex_trusted_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "GUI;MANIFEST" "OUTPUT_NAME;DESCRIPTION;ICON"
                        "SOURCES;LIBRARIES")
  foreach(needed OUTPUT_NAME DESCRIPTION SOURCES)
    if(NOT program_${needed})
      message(FATAL_ERROR "quibex_trusted_windows_program(${target}): ${needed} is missing")
    endif()
  endforeach()

  # The version resource, and with it the manifest and the icon where the program has them. The
  # resources carry the project's version as Windows writes it, four numbers.
  set(QUIBEX_FILE_VERSION_DOTS "${PROJECT_VERSION}.0")
  string(REPLACE "." "," QUIBEX_FILE_VERSION_COMMAS "${QUIBEX_FILE_VERSION_DOTS}")
  quibex_rc_string(QUIBEX_RC_COMPANY_NAME "${QUIBEX_COMPANY_NAME}")
  quibex_rc_string(QUIBEX_RC_PRODUCT_NAME "${QUIBEX_PRODUCT_NAME}")
  quibex_rc_string(QUIBEX_RC_COPYRIGHT "${QUIBEX_COPYRIGHT}")
  quibex_rc_string(QUIBEX_RC_FILE_DESCRIPTION
                   "${QUIBEX_PRODUCT_NAME} ${PROJECT_VERSION} ${program_DESCRIPTION}")
  quibex_rc_string(QUIBEX_RC_INTERNAL_NAME "${program_OUTPUT_NAME}")
  quibex_rc_string(QUIBEX_RC_ORIGINAL_FILENAME "${program_OUTPUT_NAME}.exe")
  set(QUIBEX_RC_MANIFEST "")
  set(QUIBEX_RC_ICON "")
  set(resource_inputs "")
  if(program_MANIFEST)
    set(QUIBEX_MANIFEST_NAME "${program_OUTPUT_NAME}")
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${program_OUTPUT_NAME}.exe.manifest")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_program.manifest.in" "${manifest}"
                   @ONLY)
    set(QUIBEX_RC_MANIFEST "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
    list(APPEND resource_inputs "${manifest}")
  endif()
  if(program_ICON)
    get_filename_component(icon "${program_ICON}" ABSOLUTE)
    # The first icon of a program is the one that Explorer shows for it.
    set(QUIBEX_RC_ICON "1 ICON \"${icon}\"")
    list(APPEND resource_inputs "${icon}")
  endif()
  set(resources "${CMAKE_CURRENT_BINARY_DIR}/${program_OUTPUT_NAME}.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_program.rc.in" "${resources}" @ONLY)
  if(resource_inputs)
    set_property(SOURCE "${resources}" APPEND PROPERTY OBJECT_DEPENDS ${resource_inputs})
  endif()

  # The C++ runtime's throwing helpers, without the parts of the runtime that its own bring; and
  # for a console program, a terminate handler that writes one fixed line instead of naming the
  # exception's type by way of the runtime's demangler (the GUI programs' is below).
  if(MINGW)
    list(APPEND program_SOURCES "${PROJECT_SOURCE_DIR}/src/platform/win32/runtime_faults.cpp")
    if(NOT program_GUI)
      list(APPEND program_SOURCES "${PROJECT_SOURCE_DIR}/src/platform/win32/console_terminate.cpp")
    endif()
  endif()
  if(program_GUI)
    add_executable(${target} WIN32 ${program_SOURCES} "${resources}")
  else()
    add_executable(${target} ${program_SOURCES} "${resources}")
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${program_OUTPUT_NAME}")
  target_link_libraries(${target} PRIVATE ${program_LIBRARIES})

  if(MINGW)
    # The Unicode entry point, the C and C++ runtimes linked in, and no symbols in the release
    # build.
    target_link_options(${target} PRIVATE -municode -static $<$<CONFIG:MinSizeRel>:-s>
                        $<$<CONFIG:MinSizeRel>:LINKER:--gc-sections>)
    # What Windows asks of a program it trusts: loaded at a random address (which needs the
    # relocations that --dynamicbase keeps), its data never executed, and on 64 bits the whole
    # address space open to that randomness. Recent linkers set these by default, older ones do
    # not. No link time is written into the header, so that a build of the same sources is the
    # same file byte for byte, wherever and whenever it is made.
    target_link_options(${target} PRIVATE "LINKER:--dynamicbase,--nxcompat,--no-insert-timestamp")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      target_link_options(${target} PRIVATE "LINKER:--high-entropy-va")
    endif()
    if(program_GUI)
      # A GUI program has no console, so the message that libstdc++'s default terminate handler
      # writes to standard error, naming the uncaught exception's type by way of the demangler,
      # would go nowhere; yet the demangler alone is a third of a small program. std::terminate
      # calls abort() straight away instead, as that handler does after its message. 32-bit
      # Windows symbols carry a leading underscore.
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(symbol_prefix "_")
      else()
        set(symbol_prefix "")
      endif()
      target_link_options(${target} PRIVATE
        "LINKER:--defsym,${symbol_prefix}_ZN9__gnu_cxx27__verbose_terminate_handlerEv=${symbol_prefix}abort")
    endif()
  elseif(MSVC)
    # The manifest comes from the resources; the linker must not add a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
