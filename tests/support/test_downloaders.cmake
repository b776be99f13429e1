# quibex_test_downloaders(<deadline in seconds>)
# The test variants of NAPLOX.exe, built from the product's sources for the address of the tests'
# HTTPS server on loopback: naplox_test, and naplox_signed_test with the publisher's throwaway
# public key built in (test_list_keys.cmake), which the cases sign with its private key and with
# another one; naplox_two_keys_test, which trusts the publisher's key and its successor, as
# while a publisher changes keys; naplox_signed_query_test, signed as naplox_signed_test, whose
# list's address has a query; and naplox_short_turn_test, which gives up waiting for the folder's
# turn after 3 seconds. Each build gives the deadline that its cases can wait for.
function(quibex_test_downloaders deadline)
  set(address "https://quibex.test:8443/kez.csv")
  quibex_downloader_settings(quibex_downloader_test_settings
    URL "${address}"
    MAX_BYTES ${QUIBEX_LIST_MAX_BYTES}
    DEADLINE_SECONDS ${deadline})
  quibex_downloader_program(naplox_test quibex_downloader_test_settings)
  quibex_downloader_settings(quibex_downloader_signed_test_settings
    URL "${address}"
    MAX_BYTES ${QUIBEX_LIST_MAX_BYTES}
    DEADLINE_SECONDS ${deadline}
    PUBLIC_KEY "${QUIBEX_TEST_LIST_KEYS}/publisher.pub.pem")
  quibex_downloader_program(naplox_signed_test quibex_downloader_signed_test_settings)
  quibex_downloader_settings(quibex_downloader_two_keys_test_settings
    URL "${address}"
    MAX_BYTES ${QUIBEX_LIST_MAX_BYTES}
    DEADLINE_SECONDS ${deadline}
    PUBLIC_KEY "${QUIBEX_TEST_LIST_KEYS}/trusted.pub.pem")
  quibex_downloader_program(naplox_two_keys_test quibex_downloader_two_keys_test_settings)
  quibex_downloader_settings(quibex_downloader_signed_query_test_settings
    URL "${address}?v=1"
    MAX_BYTES ${QUIBEX_LIST_MAX_BYTES}
    DEADLINE_SECONDS ${deadline}
    PUBLIC_KEY "${QUIBEX_TEST_LIST_KEYS}/publisher.pub.pem")
  quibex_downloader_program(naplox_signed_query_test quibex_downloader_signed_query_test_settings)
  quibex_downloader_settings(quibex_downloader_short_turn_test_settings
    URL "${address}"
    MAX_BYTES ${QUIBEX_LIST_MAX_BYTES}
    DEADLINE_SECONDS ${deadline}
    TURN_WAIT_SECONDS 3)
  quibex_downloader_program(naplox_short_turn_test quibex_downloader_short_turn_test_settings)
endfunction()
