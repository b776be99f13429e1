# Runs at package time (a CPack pre-build script) on the staged files, before they are zipped:
# signs the programs when a certificate is named, writes the SHA-256 sums of everything staged,
# and fixes the time stamps of the archive's entries so that the package of one commit is the
# same, byte for byte, whenever and wherever it is made.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

# CPack's ZIP writer stamps every entry with SOURCE_DATE_EPOCH when it is set: the time of the
# commit, unless the caller chose a time of its own. A tree outside git takes a fixed time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "")
  if(CPACK_QUIBEX_GIT)
    execute_process(COMMAND "${CPACK_QUIBEX_GIT}" -C "${CPACK_QUIBEX_SOURCE_DIR}" log -1
                            --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 946684800)  # 2000-01-01 00:00 UTC
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

file(GLOB programs RELATIVE "${staged}" "${staged}/*.exe")
list(SORT programs)
list(JOIN programs ", " named)

# The password goes from the environment to osslsigncode through a pipe: never on a command line,
# where other users could read it, and never in a file or a log.
if(CPACK_QUIBEX_SIGNING_CERTIFICATE)
  set(variable "${CPACK_QUIBEX_SIGNING_PASSWORD_VARIABLE}")
  if(NOT DEFINED ENV{${variable}})
    # The package target says so before CPack starts; this is for CPack run by hand.
    message(FATAL_ERROR "${CPACK_QUIBEX_NO_PASSWORD}")
  endif()
  foreach(program IN LISTS programs)
    execute_process(
      COMMAND printenv "${variable}"
      COMMAND "${CPACK_QUIBEX_OSSLSIGNCODE}" sign -pkcs12 "${CPACK_QUIBEX_SIGNING_CERTIFICATE}"
              -readpass /dev/stdin -h sha256 -n "${CPACK_QUIBEX_PRODUCT_NAME}"
              -in "${staged}/${program}" -out "${staged}/${program}.signed"
      RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      file(REMOVE "${staged}/${program}.signed")
      message(FATAL_ERROR "Signing ${program} failed:\n${output}")
    endif()
    file(RENAME "${staged}/${program}.signed" "${staged}/${program}")
  endforeach()
  message(STATUS "Package: ${named} signed with ${CPACK_QUIBEX_SIGNING_CERTIFICATE}")
else()
  message(STATUS "Package: ${named} unsigned; name a PKCS#12 file in "
                 "QUIBEX_SIGNING_CERTIFICATE to sign them")
endif()

# The sums in the form that `sha256sum -c` reads.
file(GLOB contents RELATIVE "${staged}" "${staged}/*")
list(SORT contents)
set(sums "")
foreach(name IN LISTS contents)
  file(SHA256 "${staged}/${name}" sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${staged}/SHA256SUMS" "${sums}")
file(CHMOD "${staged}/SHA256SUMS"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
