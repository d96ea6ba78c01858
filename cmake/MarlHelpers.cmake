# Small helpers so that every module declares its targets the same way.

set(MARL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)

# Applies the house warnings (and -Werror when MARL_WERROR is on) to a target.
function(marl_warnings target)
  target_compile_options(${target} PRIVATE ${MARL_WARNINGS})
  if(MARL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Turns on moc/rcc/uic for a target that uses Qt (windows, GUI tests). Engine targets never do.
function(marl_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
endfunction()

# marl_engine_library(NAME SOURCES ... [DEPS ...])
# An engine library: standard C++ and POSIX only, never Qt.
function(marl_engine_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  marl_warnings(${name})
endfunction()

# marl_add_test(NAME SOURCES ... [DEPS ...] [GUI])
# One GoogleTest executable; its cases are discovered by CTest. GUI tests run on the
# offscreen platform so that no display is needed.
function(marl_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE MARL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             MARL_FUZZ_FINDINGS_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz/findings"
                                             MARL_BIN_DIR="${MARL_BIN_DIR}")
  marl_warnings(${name})
  set(env "")
  if(ARG_GUI)
    set(env "QT_QPA_PLATFORM=offscreen")
    marl_qt_target(${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
