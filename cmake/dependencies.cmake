# The libraries that the programs around the quote library link, under one name each for both
# builds: Debian's packages on Linux (pkg-config and CMake packages), and on 64-bit Windows the
# static MinGW builds of scripts/build-mingw-deps.sh in the prefix TNV_MINGW_DEPS.
#   tnv_dep::sqlite3  tnv_dep::expat  tnv_dep::httplib  tnv_dep::json  tnv_dep::cli11
#   tnv_dep::threads  and, on Linux only, tnv_dep::curl (Windows uses WinHTTP)
function(tnv_dependency name)
  add_library(tnv_dep::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(tnv_dep::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

if(WIN32)
  include(${TNV_MINGW_DEPS}/deps.cmake)
  tnv_dependency(sqlite3 tnv_mingw::sqlite3)
  tnv_dependency(expat tnv_mingw::expat)
  tnv_dependency(httplib tnv_mingw::httplib)
  tnv_dependency(json tnv_mingw::nlohmann_json)
  tnv_dependency(cli11 tnv_mingw::CLI11)
  tnv_dependency(threads "")  # the posix toolchain's threads come with its runtime
else()
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  tnv_dependency(sqlite3 PkgConfig::SQLITE)
  tnv_dependency(expat PkgConfig::EXPAT)
  tnv_dependency(httplib PkgConfig::HTTPLIB)
  tnv_dependency(json nlohmann_json::nlohmann_json)
  tnv_dependency(cli11 CLI11::CLI11)
  tnv_dependency(threads Threads::Threads)
  tnv_dependency(curl PkgConfig::CURL)
endif()
