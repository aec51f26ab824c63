# quarn_library(<target> DIR <folder> [LINKS ...])
# One static library per folder of the layout; sources are every .cpp of that folder.
function(quarn_library target)
  cmake_parse_arguments(QL "" "DIR" "LINKS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${QL_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${QL_DIR}/*.h)
  if(_src)
    add_library(${target} STATIC ${_src} ${_hdr})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${QL_LINKS})
  else()
    # Nothing built here yet: a header-only target keeps the dependants linking.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${QL_LINKS})
  endif()
endfunction()

# quarn_test(<target> DIR <folder> [LINKS ...] [LABELS ...])
# One GoogleTest binary per area; every .cpp of the folder is part of it.
function(quarn_test target)
  cmake_parse_arguments(QT "" "DIR" "LINKS;LABELS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${QT_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${target} ${_src})
  target_link_libraries(${target} PRIVATE ${QT_LINKS} testsupport GTest::gtest GTest::gmock)
  set(_labels ${QT_LABELS})
  if(NOT _labels)
    set(_labels unit)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${_labels}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
