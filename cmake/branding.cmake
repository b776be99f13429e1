# The publisher's names and download page, set when the programs are built; there are no run-time
# settings. The names go into the version resources of the Windows programs, the Authenticode
# description of the package's programs, the downloader's window and User-Agent, and the
# package's file name. Any characters may be used, quotation marks, semicolons and Japanese
# included; each place that takes a name writes it in its own quoting (quibex_rc_string(),
# quibex_c_string()), never by hand.
set(QUIBEX_COMPANY_NAME "quibex" CACHE STRING "Company name in the version resource")
set(QUIBEX_PRODUCT_NAME "quibex" CACHE STRING "Product name in the version resource")
set(QUIBEX_COPYRIGHT "" CACHE STRING "Copyright notice in the version resource")
set(QUIBEX_DOWNLOAD_PAGE "http://www.example.com/kez.html" CACHE STRING
    "Address of the download page shown in the new-version box")

# A line end would end the name wherever it is written, and no place shows one.
foreach(name COMPANY_NAME PRODUCT_NAME COPYRIGHT)
  if(QUIBEX_${name} MATCHES "[\r\n\t]")
    message(FATAL_ERROR "QUIBEX_${name} holds a line end or a tab: ${QUIBEX_${name}}")
  endif()
endforeach()

# quibex_rc_string(<variable> <text>)
# The text as it stands between the quotation marks of a resource script's string: a backslash
# begins an escape there, and a quotation mark is written twice.
function(quibex_rc_string variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# quibex_c_string(<variable> <text>)
# The text as it stands between the quotation marks of a C++ string literal, in the UTF-8 of the
# sources.
function(quibex_c_string variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
