# Finds the project's dependencies; every failure names the Debian package
# that provides the missing piece (scripts/install-deps installs them all).
find_package(Qt6 COMPONENTS Core Gui Widgets PrintSupport Sql Test Network)
if(NOT Qt6_FOUND)
    message(FATAL_ERROR "Qt 6 not found: install qt6-base-dev and libgl-dev")
endif()

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
    message(FATAL_ERROR "pkg-config not found: install pkg-config")
endif()

pkg_check_modules(SODIUM IMPORTED_TARGET libsodium)
if(NOT SODIUM_FOUND)
    message(FATAL_ERROR "libsodium not found: install libsodium-dev")
endif()

pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
if(NOT XLSXWRITER_FOUND)
    message(FATAL_ERROR "libxlsxwriter not found: install libxlsxwriter-dev")
endif()

find_package(Cups)
if(NOT Cups_FOUND)
    message(FATAL_ERROR "libcups not found: install libcups2-dev")
endif()

# libzint ships neither a pkg-config nor a CMake file.
find_library(ZINT_LIBRARY zint)
find_path(ZINT_INCLUDE_DIR zint.h)
if(NOT ZINT_LIBRARY OR NOT ZINT_INCLUDE_DIR)
    message(FATAL_ERROR "libzint not found: install libzint-dev")
endif()
add_library(zint::zint UNKNOWN IMPORTED)
set_target_properties(zint::zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
                                            INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})

if(QUENBY_TESTS AND NOT QUENBY_FUZZ)
    find_package(GTest)
    if(NOT GTest_FOUND)
        message(FATAL_ERROR "GoogleTest not found: install libgtest-dev and libgmock-dev")
    endif()
endif()
if(QUENBY_BENCH AND NOT QUENBY_FUZZ)
    find_package(benchmark)
    if(NOT benchmark_FOUND)
        message(FATAL_ERROR "Google Benchmark not found: install libbenchmark-dev")
    endif()
endif()
