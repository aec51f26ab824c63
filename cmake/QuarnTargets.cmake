# Targets of the layout, and what keeps their build and test run short.
#
# Options (tools/dev.sh passes them through):
#   QUARN_PCH          precompiled headers (Qt, GoogleTest, the platform layer) per target; switch
#                      off to find a file that forgets an include
#   QUARN_UNITY        unity builds of the libraries and test binaries (their folder's sources
#                      compiled a few at a time in one translation unit, in groups fixed by file
#                      name; see _quarn_unity below). On by default; switch off to find a file that
#                      relies on another's includes. The file-local names (anonymous namespaces,
#                      static helpers) of one target's files must differ, since any two of them may
#                      share a translation unit: a clash of the same signature fails to compile, but
#                      one of another signature silently adds an overload. In a test binary, name a
#                      helper after its file (TJanelaMesAno), or put a file that opens a namespace
#                      wholesale (using namespace of a binding) in a named namespace of its own. In
#                      a library, a source that opens a namespace wholesale at file scope stays out
#                      of the unity build by itself; a source whose helper shares its name with
#                      another's of its group is listed SKIP_UNITY_BUILD_INCLUSION in its folder
#                      (configuring stops with both names when two sources of a library's group
#                      define one name at file scope: _quarn_file_scope_names)
#   QUARN_UNITY_GROUPS unity translation units per test binary
#   QUARN_UNITY_LIB_GROUPS unity translation units per library (the shell included); the lists of
#                      sources kept out of a group (SKIP_UNITY_BUILD_INCLUSION in the folders) are
#                      drawn for 3
#   QUARN_TEST_OPTIMIZE optimization of the test binaries' own sources (default -O0, with the build
#                      type's full debug information): the libraries under test keep the build
#                      type's optimization or QUARN_OPTIMIZE; the test code itself is assertions and set-up, where
#                      -O2 costs more than twice the compile time and buys nothing. Empty: the
#                      build type's
#   QUARN_TEST_SHARDS  processes per test binary under CTest (0: one process per test, as found by
#                      gtest_discover_tests); each shard writes GoogleTest XML that
#                      tests/support/gtest_summary.py merges into the run's summary
# A source that must stay out of the unity build sets SKIP_UNITY_BUILD_INCLUSION on itself in
# tests/CMakeLists.txt (a test's) or its folder's CMakeLists.txt (a library's).
# CMakeLists.txt at the top adds QUARN_DEBUG_INFO (-g0 when OFF) and QUARN_OPTIMIZE (the libraries'
# and the program's optimization).
option(QUARN_PCH "Precompiled headers for the libraries and test binaries" ON)
option(QUARN_UNITY "Unity builds of the libraries and test binaries" ON)
set(QUARN_UNITY_GROUPS 3 CACHE STRING "Unity translation units per test binary")
set(QUARN_UNITY_LIB_GROUPS 3 CACHE STRING "Unity translation units per library (0: none)")
set(QUARN_TEST_SHARDS 4 CACHE STRING "Processes per test binary (0: one process per test)")
set(QUARN_TEST_OPTIMIZE -O0 CACHE STRING "Optimization of the test binaries' own code")

set(QUARN_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)

# Every target a target links, directly or through others' usage requirements (targets only).
function(_quarn_link_closure out)
  set(_todo ${ARGN})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<TARGET_NAME:(.*)>$" "\\1" _t "${_t}")
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(NOT TARGET "${_t}")
      continue()
    endif()
    get_target_property(_alias "${_t}" ALIASED_TARGET)
    if(_alias)
      set(_t "${_alias}")
    endif()
    if("${_t}" IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_t}")
    get_target_property(_links "${_t}" INTERFACE_LINK_LIBRARIES)
    if(_links)
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Precompiled headers: the headers nearly every file includes (the standard library, Qt, GoogleTest
# and the platform layer). They are compiled once for all libraries and once for all test binaries,
# in two small targets of their own (quarn_pch_lib, quarn_pch_test) whose headers every target that
# links at least what they link reuses. A target that does not (the platform layer itself, for one)
# compiles its own from the headers its links allow, when it has enough sources to pay for it.
# Headers go in by include path (<platform/...>), so the precompiled header is the same in every
# clone and the compile cache serves it across clones.
set(_QUARN_PCH_STD <memory> <functional> <vector> <map> <algorithm> <cmath> <stdexcept> <string>)
set(_QUARN_PCH_CORE <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QMap> <QDate>
    <QDateTime> <QDir> <QFile> <QFileInfo> <QSaveFile> <QTemporaryDir> <QTimer> <QObject>
    <QCoreApplication> <QLoggingCategory> <QRegularExpression> <QJsonObject> <QJsonArray>
    <QJsonDocument> <QJsonValue> <QtCore/qmetatype.h>)
set(_QUARN_PCH_WIDGETS <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QCheckBox>
    <QComboBox> <QGroupBox> <QToolButton> <QTableView> <QHeaderView> <QVBoxLayout> <QHBoxLayout>
    <QGridLayout> <QKeyEvent>)
set(_QUARN_PCH_SQL <QSqlDatabase> <QSqlQuery> <QSqlError> <QSqlRecord>)
set(_QUARN_PCH_PLATFORM <platform/rtl/SysUtils.h> <platform/rtl/Component.h> <platform/ui/Dialogs.h>
    <platform/data/Field.h> <platform/data/ClientDataSet.h> <platform/data/SQLConnection.h>
    <platform/data/SQLDataSet.h> <platform/data/DataSetProvider.h>)
set(_QUARN_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(_QUARN_PCH_LIB_LINKS platform_data platform_ui Qt6::Widgets Qt6::Sql)
set(_QUARN_PCH_TEST_LINKS ${_QUARN_PCH_LIB_LINKS} GTest::gtest GTest::gmock)
set(QUARN_PCH_MIN_SOURCES 6 CACHE STRING "Translation units a target needs for a precompiled header of its own")

# The target holding the shared precompiled header of a kind (lib: a static library, compiled
# position-independent like the libraries; test: an executable, like the test binaries).
function(_quarn_pch_carrier kind)
  set(_name quarn_pch_${kind})
  if(TARGET ${_name})
    return()
  endif()
  set(_file ${CMAKE_BINARY_DIR}/quarn_pch/${kind}.cpp)
  if(kind STREQUAL "test")
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${_file}
         CONTENT "// The shared precompiled header of the test binaries is built with this target.\nint main() { return 0; }\n"
         @ONLY)
    add_executable(${_name} EXCLUDE_FROM_ALL ${_file})
    target_link_libraries(${_name} PRIVATE ${_QUARN_PCH_TEST_LINKS})
    # The flags of the test binaries that reuse it.
    target_compile_options(${_name} PRIVATE ${QUARN_TEST_OPTIMIZE})
    set_target_properties(${_name} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${_name} PRIVATE ${_QUARN_PCH_STD} ${_QUARN_PCH_CORE} ${_QUARN_PCH_WIDGETS}
                              ${_QUARN_PCH_SQL} ${_QUARN_PCH_GTEST} ${_QUARN_PCH_PLATFORM})
  else()
    file(CONFIGURE OUTPUT ${_file} CONTENT "// The shared precompiled header of the libraries is built with this target.\n"
         @ONLY)
    add_library(${_name} STATIC EXCLUDE_FROM_ALL ${_file})
    target_link_libraries(${_name} PRIVATE ${_QUARN_PCH_LIB_LINKS})
    set_target_properties(${_name} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${_name} PRIVATE ${_QUARN_PCH_STD} ${_QUARN_PCH_CORE} ${_QUARN_PCH_WIDGETS}
                              ${_QUARN_PCH_SQL} ${_QUARN_PCH_PLATFORM})
  endif()
endfunction()

function(quarn_precompile target)
  if(NOT QUARN_PCH)
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(NOT _links)
    set(_links)
  endif()
  _quarn_link_closure(_closure ${_links})
  # Qt6::X and its real name (Qt6::X is an alias of the imported target in some Qt packages).
  macro(_quarn_has out item)
    set(${out} OFF)
    if("${item}" IN_LIST _closure)
      set(${out} ON)
    elseif(TARGET "${item}")
      get_target_property(_real "${item}" ALIASED_TARGET)
      if(_real AND "${_real}" IN_LIST _closure)
        set(${out} ON)
      endif()
    endif()
  endmacro()

  if(_type STREQUAL "EXECUTABLE")
    set(_kind test)
    set(_need ${_QUARN_PCH_TEST_LINKS})
  else()
    set(_kind lib)
    set(_need ${_QUARN_PCH_LIB_LINKS})
  endif()
  set(_all ON)
  foreach(_n IN LISTS _need)
    _quarn_has(_h ${_n})
    if(NOT _h)
      set(_all OFF)
    endif()
  endforeach()
  if(_all AND NOT target MATCHES "^quarn_pch_")
    _quarn_pch_carrier(${_kind})
    target_precompile_headers(${target} REUSE_FROM quarn_pch_${_kind})
    return()
  endif()

  # A precompiled header of its own, from what its links allow (its own folder's headers left out).
  get_target_property(_src ${target} SOURCES)
  list(FILTER _src INCLUDE REGEX "\\.cpp$")
  list(LENGTH _src _count)
  # Under a unity build, what counts is the translation units: a few groups of the folder's sources.
  get_target_property(_unity ${target} QUARN_UNITY_SOURCES)
  if(_unity)
    get_target_property(_ngroups ${target} QUARN_UNITY_GROUPS)
    list(LENGTH _unity _nunity)
    if(_nunity GREATER _ngroups)
      math(EXPR _count "${_count} - ${_nunity} + ${_ngroups}")
    endif()
  endif()
  if(_count LESS QUARN_PCH_MIN_SOURCES)
    return()
  endif()
  set(_h ${_QUARN_PCH_STD})
  _quarn_has(_core Qt6::Core)
  _quarn_has(_widgets Qt6::Widgets)
  _quarn_has(_sql Qt6::Sql)
  if(_core)
    list(APPEND _h ${_QUARN_PCH_CORE})
  endif()
  if(_widgets)
    list(APPEND _h ${_QUARN_PCH_WIDGETS})
  endif()
  if(_sql)
    list(APPEND _h ${_QUARN_PCH_SQL})
  endif()
  if(platform_rtl IN_LIST _closure)
    list(APPEND _h <platform/rtl/SysUtils.h> <platform/rtl/Component.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_h})
endfunction()

# Deferred to the end of the target's folder, so that links added there after its creation count.
function(_quarn_defer_precompile target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL quarn_precompile ${target})")
endfunction()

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
    _quarn_defer_precompile(${target})
    quarn_unity(${target} ${QUARN_UNITY_LIB_GROUPS} ${_src})
    _quarn_automoc_if_needed(${target} ${_src})
  else()
    # Nothing built here yet: a header-only target keeps the dependants linking.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${QL_LINKS})
  endif()
endfunction()

# Unity build of a library or test binary: its folder's sources are compiled a few at a time, each group in
# one translation unit of its own (CMake's own unity build is not used: its files include the
# sources by absolute path, which then reaches __FILE__ in every assertion and the compile cache's
# key, so a fresh clone elsewhere would compile everything again). The unity files include the
# sources by their path from the repository root (found through the root's include folder, made
# relative by the compile cache), so their text and objects are the same in every clone. Each
# source goes to a group chosen from its file name alone, so adding a file never moves the others
# to other groups. Left out: sources with Qt meta-objects (Q_OBJECT and their own .moc include,
# which AUTOMOC must see as sources), sources marked SKIP_UNITY_BUILD_INCLUSION and, in a library,
# sources with a file-scope using-directive (it would reach the sources after them).
# The names a library source defines at file scope, at the start of a line (functions, constants
# and types, its own helpers included; not members, not declarations): two sources of one unity
# group must not share one, since a helper of the same signature would not compile and one of
# another signature would silently become an overload of the other's.
function(_quarn_file_scope_names out file)
  file(READ ${file} _text)
  string(REPLACE ";" "<sc>" _text "${_text}")
  string(REGEX MATCHALL "\n(static |inline |constexpr |struct |class |enum class |enum )*[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&][A-Za-z_][A-Za-z0-9_]* *[(=[{][^\n]*"
         _lines "${_text}")
  set(_names)
  foreach(_l IN LISTS _lines)
    # A function's declaration ends at its parenthesis.
    if(_l MATCHES "^\n[^(=[{]*\\(" AND _l MATCHES "\\) *(const *)?(noexcept *)?<sc> *(//.*)?$")
      continue()
    endif()
    string(REGEX MATCH "^\n[^(=[{]*" _head "${_l}")
    string(REGEX REPLACE " +$" "" _head "${_head}")
    if(_head MATCHES "::[A-Za-z0-9_]*$|operator|^\n(return|else|typedef|using|namespace|template) ")
      continue()
    endif()
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*$" _name "${_head}")
    if(_name)
      list(APPEND _names ${_name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

function(_quarn_unity target)
  get_target_property(_folder ${target} QUARN_UNITY_SOURCES)
  get_target_property(_ngroups ${target} QUARN_UNITY_GROUPS)
  get_target_property(_type ${target} TYPE)
  get_target_property(_all ${target} SOURCES)
  set(_groups)
  set(_keep)
  foreach(_f IN LISTS _all)
    if(NOT _f IN_LIST _folder)
      list(APPEND _keep ${_f})
      continue()
    endif()
    get_source_file_property(_skip ${_f} SKIP_UNITY_BUILD_INCLUSION)
    file(STRINGS ${_f} _moc REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
    set(_using)
    if(NOT _type STREQUAL "EXECUTABLE")
      file(STRINGS ${_f} _using REGEX "^using namespace ")
    endif()
    if(_skip OR _moc OR _using)
      list(APPEND _keep ${_f})
      continue()
    endif()
    get_filename_component(_n ${_f} NAME)
    string(MD5 _h "${_n}")
    string(SUBSTRING "${_h}" 0 4 _h)
    math(EXPR _g "0x${_h} % ${_ngroups}")
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_f})
    if(NOT _type STREQUAL "EXECUTABLE")
      _quarn_file_scope_names(_names ${_f})
      foreach(_name IN LISTS _names)
        if(DEFINED _def_${_g}_${_name})
          message(FATAL_ERROR "${target}: ${_name} is defined at file scope in both ${_def_${_g}_${_name}} "
                  "and ${_rel}, which share a unity translation unit: give one a name of its own, or "
                  "list one as SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt")
        endif()
        set(_def_${_g}_${_name} ${_rel})
      endforeach()
    endif()
    list(APPEND _groups ${_g})
    list(APPEND _unity_${_g} "${_rel}")
  endforeach()
  list(REMOVE_DUPLICATES _groups)
  list(SORT _groups)
  set(_files)
  foreach(_g IN LISTS _groups)
    list(SORT _unity_${_g})
    set(_content "// Generated by CMake: one translation unit of ${target}'s sources (see cmake/QuarnTargets.cmake).\n")
    foreach(_rel IN LISTS _unity_${_g})
      string(APPEND _content "#include \"${_rel}\"\n")
    endforeach()
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/${target}_${_g}.cpp)
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${_file} CONTENT "${_content}" @ONLY)
    list(APPEND _files ${_file})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_keep} ${_files})
  # Inside a unity file every source reads as an included file, for which GCC warns about test
  # fixtures in anonymous namespaces: right for headers, wrong here.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# AUTOMOC only for the libraries and test binaries that have Qt meta-objects of their own (in
# their sources or the headers beside them): for the others it would compile an empty file (with
# the whole precompiled header, some seconds of CPU) per target.
function(_quarn_automoc_if_needed target)
  foreach(_f IN LISTS ARGN)
    get_filename_component(_dir ${_f} DIRECTORY)
    file(GLOB _hdr ${_dir}/*.h)
    foreach(_x IN LISTS _f _hdr)
      file(STRINGS ${_x} _moc REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(_moc)
        return()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# quarn_unity(<target> <groups> <sources>...): the unity build of a target (nothing when QUARN_UNITY
# is off), made at the end of its folder so that a SKIP_UNITY_BUILD_INCLUSION set there counts.
function(quarn_unity target groups)
  if(NOT QUARN_UNITY OR groups LESS_EQUAL 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES QUARN_UNITY_SOURCES "${ARGN}" QUARN_UNITY_GROUPS ${groups})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _quarn_unity ${target})")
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
  target_compile_options(${target} PRIVATE ${QUARN_TEST_OPTIMIZE})
  # The schemas beside the program: a test binary sits in the program's folder.
  if(TARGET quarn_schemas)
    add_dependencies(${target} quarn_schemas)
  endif()
  _quarn_defer_precompile(${target})
  quarn_unity(${target} ${QUARN_UNITY_GROUPS} ${_src})
  _quarn_automoc_if_needed(${target} ${_src})
  set(_labels ${QT_LABELS})
  if(NOT _labels)
    set(_labels unit)
  endif()
  if(QUARN_TEST_SHARDS LESS_EQUAL 0)
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${_labels}"
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    return()
  endif()
  # A few processes per binary, each a slice of its tests (GoogleTest's own sharding); each writes
  # its results as XML for the run's summary. The results of an earlier run go first.
  set(_out ${QUARN_TEST_RESULTS_DIR}/${target})
  add_test(NAME ${target}/clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${_out})
  set_tests_properties(${target}/clean PROPERTIES FIXTURES_SETUP ${target}_results LABELS "${_labels}")
  math(EXPR _last "${QUARN_TEST_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    set(_name ${target}/shard${_i})
    add_test(NAME ${_name} COMMAND ${target} --gtest_output=xml:${_out}/shard-${_i}.xml)
    set_tests_properties(${_name} PROPERTIES
      LABELS "${_labels}"
      FIXTURES_REQUIRED ${target}_results
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${QUARN_TEST_SHARDS};GTEST_SHARD_INDEX=${_i}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUARN_TEST_BINARIES
               "${target}\t$<TARGET_FILE:${target}>\t${QUARN_TEST_SHARDS}")
endfunction()

# The list of sharded test binaries for tests/support/gtest_summary.py; call once, at the end.
function(quarn_write_test_manifest)
  get_property(_bins GLOBAL PROPERTY QUARN_TEST_BINARIES)
  if(NOT _bins)
    return()
  endif()
  list(JOIN _bins "\n" _content)
  file(GENERATE OUTPUT ${QUARN_TEST_RESULTS_DIR}/manifest.txt CONTENT "${_content}\n")
endfunction()
