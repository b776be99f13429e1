# quibex_test_list_keys(<folder>)
# Three throwaway P-256 key pairs for the tests of signed lists, made with openssl when the build
# is configured (a public key must exist to be built into a downloader) and kept for later runs:
# <folder>/publisher.pem and publisher.pub.pem, whose public key the signing test variants carry;
# <folder>/successor.pem and successor.pub.pem, the key that replaces it, which the variant of a
# change of keys trusts beside it (both in <folder>/trusted.pub.pem); and <folder>/other.pem and
# other.pub.pem, which no variant trusts.
function(quibex_test_list_keys folder)
  find_program(QUIBEX_OPENSSL openssl REQUIRED)
  foreach(key publisher successor other)
    if(NOT EXISTS "${folder}/${key}.pub.pem")
      file(MAKE_DIRECTORY "${folder}")
      execute_process(
        COMMAND "${QUIBEX_OPENSSL}" ecparam -name prime256v1 -genkey -noout -out ${key}.pem
        COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY "${folder}")
      execute_process(
        COMMAND "${QUIBEX_OPENSSL}" ec -in ${key}.pem -pubout -out ${key}.pub.pem
        COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET ERROR_QUIET WORKING_DIRECTORY "${folder}")
    endif()
  endforeach()
  file(READ "${folder}/publisher.pub.pem" publisher)
  file(READ "${folder}/successor.pub.pem" successor)
  file(CONFIGURE OUTPUT "${folder}/trusted.pub.pem" CONTENT "${publisher}${successor}")
endfunction()
