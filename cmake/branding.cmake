# The publisher's names in the version resources of the Windows programs, set when the program is
# built, as the download page is. Each is written into a resource script, where a quotation mark
# is written twice.
set(QUIBEX_COMPANY_NAME "quibex" CACHE STRING "Company name in the version resource")
set(QUIBEX_PRODUCT_NAME "quibex" CACHE STRING "Product name in the version resource")
set(QUIBEX_COPYRIGHT "" CACHE STRING "Copyright notice in the version resource")

foreach(name COMPANY_NAME PRODUCT_NAME COPYRIGHT)
  string(REPLACE "\"" "\"\"" QUIBEX_RC_${name} "${QUIBEX_${name}}")
endforeach()
