# meskora_library(<folder> [DEPS targets...] [PRIVATE_DEPS targets...])
# One library per subsystem folder, sources found by glob so new files need
# no edit here. Tests: <folder>/tests/*.cpp (no display needed),
# <folder>/tests/widget/*.cpp (offscreen Qt widgets), <folder>/tests/gl/*.cpp
# (OpenGL, needs an X server: run under xvfb-run).
# A folder may hold a nested library folder of its own (SUBLIBS): its files
# are left out of this one.
function(meskora_library folder)
  cmake_parse_arguments(ML "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;SUBLIBS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(target meskora_${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/tests/|/main\\.cpp$")
  foreach(sub ${ML_SUBLIBS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ML_DEPS} PRIVATE ${ML_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ML_DEPS})
  endif()
  meskora_test_set(${name} unit "tests" meskora_test_main_unit "${ML_TEST_DEPS}")
  if(NOT MESKORA_UNIT_ONLY)
    meskora_test_set(${name} widget "tests/widget" meskora_test_main_widget "${ML_TEST_DEPS}")
    meskora_test_set(${name} gl "tests/gl" meskora_test_main_gl "${ML_TEST_DEPS}")
  endif()
endfunction()

# Threaded tests: gtest suites whose name ends in Thread or Threads. Their
# label is <kind>-threaded (one label: the test discovery splits a list), so
# ctest -L unit and ctest -L threaded both select them. The ThreadSanitizer build
# (MESKORA_TSAN) compiles only the files that hold such suites and runs only
# those tests.
set(MESKORA_THREADED_FILTER "*Thread.*:*Threads.*")
set(MESKORA_THREADED_SUITE_REGEX "TEST(_F)?\\([A-Za-z0-9_]*Threads?,")

function(meskora_test_set folder kind subdir main extra)
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/*.cpp)
  if(MESKORA_TSAN)
    set(threaded "")
    foreach(src ${tsrcs})
      file(STRINGS ${src} hits REGEX "${MESKORA_THREADED_SUITE_REGEX}")
      if(hits)
        list(APPEND threaded ${src})
      endif()
    endforeach()
    set(tsrcs ${threaded})
  endif()
  if(NOT tsrcs)
    return()
  endif()
  set(exe ${folder}_${kind}_tests)
  add_executable(${exe} ${tsrcs})
  target_link_libraries(${exe} PRIVATE meskora_${folder} ${main} ${extra})
  target_compile_definitions(${exe} PRIVATE
    MESKORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MESKORA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MESKORA_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${subdir}")
  if(kind STREQUAL "gl")
    # One X server for all of them: screenshots must not catch another test's window.
    set(props RESOURCE_LOCK xserver)
  else()
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT MESKORA_TSAN)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${folder}.${kind}."
      TEST_FILTER "-${MESKORA_THREADED_FILTER}"
      PROPERTIES LABELS ${kind} ${props})
  else()
    add_dependencies(meskora_threaded_tests ${exe})
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${folder}.${kind}."
    TEST_FILTER "${MESKORA_THREADED_FILTER}"
    PROPERTIES LABELS ${kind}-threaded ${props})
endfunction()
