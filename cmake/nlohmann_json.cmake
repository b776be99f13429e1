# nlohmann/json, the JSON library of the list checker (Debian: nlohmann-json3-dev). It is
# header-only, so the build machine's copy serves every target. A cross build looks for packages
# in the target's own tree, where it is not; and the folder it is in holds the build machine's C
# headers too, which must not stand in front of the target's. So a cross build copies the library's
# own folder of headers into the build tree and takes it from there.
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.2 REQUIRED)
  return()
endif()
find_path(QUIBEX_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUIBEX_NLOHMANN_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
set(copied "${CMAKE_BINARY_DIR}/nlohmann_json/include")
file(COPY "${QUIBEX_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" DESTINATION "${copied}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${copied}")
