# Recipes that several folders of this project use, each said once here.

# The C declarations of both card libraries (sdk/qdx_api.h), for whatever calls or implements them.
add_library(qdx_c_api INTERFACE)
target_include_directories(qdx_c_api INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/sdk>)

# One set of warnings for every target of ours; errors in the builds the tests run
# (QDX_WARNINGS_AS_ERRORS, set by the presets those builds use).
add_library(qdx_warnings INTERFACE)
target_compile_options(qdx_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:${QDX_WARNINGS_AS_ERRORS}>>:-Werror>)

# Our warnings on targets of ours, never passed on to an installed package's users.
function(qdx_warnings)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:qdx_warnings>)
  endforeach()
endfunction()

# A shared library exporting the card libraries' C functions under one library's real name
# (QDXPrinter or QDXGraphics): the virtual card printer's and the recording fakes'. Only those
# functions leave it; on Windows, exactly what our .def file lists, by plain name.
#
#   qdx_add_card_library(target NAME QDXPrinter SOURCES a.cpp ... LINK core ...)
function(qdx_add_card_library target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINK" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE qdx_c_api ${ARG_LINK})
  qdx_warnings(${target})
  target_compile_definitions(${target} PRIVATE QDX_BUILDING_LIBRARY)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${target} PRIVATE ${QDX_DEF_${ARG_NAME}})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${target} PRIVATE -Wl,--kill-at) # __stdcall names, exported plainly
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    # It calls only into its core, but a shared library states its C library all the same.
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed,-lc,--pop-state")
  endif()
endfunction()

# Every test runs with a home and a card folder of its own under the build's test-homes/, made
# empty each time ctest reads the tests, and the XDG folders follow that home: no test writes into
# the user's home or card folder, not even through a card that leaves a printer after its test's
# own setting is gone (the virtual printer's default folder is under HOME).
set(QDX_TEST_HOMES ${PROJECT_BINARY_DIR}/test-homes)

# Has ctest, when it reads this directory's tests, empty the home of each test that `tests` names
# (CMake code: a list variable's value, or names) and give the test its environment. The names a
# program's tests are discovered by are known only then.
function(_qdx_test_homes file tests)
  set(home "${QDX_TEST_HOMES}/\${qdx_folder}")
  file(WRITE ${file} "foreach(qdx_test IN ITEMS ${tests})
  string(MAKE_C_IDENTIFIER \"\${qdx_test}\" qdx_folder)
  file(REMOVE_RECURSE \"${home}\")
  file(MAKE_DIRECTORY \"${home}/cards\")
  set_tests_properties(\"\${qdx_test}\" PROPERTIES ENVIRONMENT_MODIFICATION
    \"HOME=set:${home};QDX_SIM_OUTPUT=set:${home}/cards;XDG_STATE_HOME=unset:;\\
XDG_CONFIG_HOME=unset:;XDG_CACHE_HOME=unset:;XDG_DATA_HOME=unset:\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# The names of the tests add_test made in a directory and those below it.
function(_qdx_added_tests directory result)
  get_property(names DIRECTORY ${directory} PROPERTY TESTS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _qdx_added_tests(${subdirectory} below)
    list(APPEND names ${below})
  endforeach()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# Gives every test add_test made a home of its own. Called from the directory CMake adds last:
# ctest reads a directory's included files before its tests, and the tests of every directory
# added before it.
function(qdx_test_homes_of_added_tests)
  _qdx_added_tests(${PROJECT_SOURCE_DIR} tests)
  set(names "")
  foreach(test ${tests})
    string(APPEND names " [==[${test}]==]")
  endforeach()
  _qdx_test_homes(${CMAKE_CURRENT_BINARY_DIR}/added_tests_homes.cmake "${names}")
endfunction()

# Registers a GoogleTest program's tests with CTest: run here, or under the cross build's emulator
# (Wine), or not at all when there is none; each test with a home of its own.
function(qdx_discover_tests target)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST ${ARGN})
  else()
    return()
  endif()
  _qdx_test_homes(${CMAKE_CURRENT_BINARY_DIR}/${target}_homes.cmake "\${${target}_TESTS}")
endfunction()

# Places the sample picture beside an executable, where a program of ours looks for it.
function(qdx_place_sample_picture target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/app/Pelko.bmp
            $<TARGET_FILE_DIR:${target}>/Pelko.bmp)
endfunction()

# On Windows, what the programs need beside them to start, in the build's program folder and in the
# installed one: the MinGW-w64 runtime DLLs (C++ library, GCC's support library, winpthreads) and,
# when the window is built, Qt's DLLs with the plugins the program loads from the folders beside it
# (the Windows platform, Windows print support, the native style), as windeployqt places them.
function(qdx_place_windows_runtime)
  set(runtime "")
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${found}")
      file(COPY ${found} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
      list(APPEND runtime ${found})
    endif()
  endforeach()
  if(NOT QDX_BUILD_APP)
    return()
  endif()
  install(FILES ${runtime} DESTINATION ${QDX_INSTALL_DIR})
  # Where each came from, for the licences the Windows package carries (scripts/windows-licences).
  list(JOIN runtime "\n" runtime_lines)
  file(WRITE ${PROJECT_BINARY_DIR}/windows-runtime.txt "${runtime_lines}\n")

  set(commands "")
  foreach(module Core Gui Widgets PrintSupport)
    set(dll $<TARGET_FILE:${QDX_QT}::${module}>)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll}
         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    install(FILES ${dll} DESTINATION ${QDX_INSTALL_DIR})
  endforeach()
  foreach(plugin QWindowsIntegrationPlugin:platforms QWindowsPrinterSupportPlugin:printsupport
                 QWindowsVistaStylePlugin:styles)
    string(REPLACE ":" ";" plugin ${plugin})
    list(GET plugin 0 target)
    list(GET plugin 1 folder)
    if(TARGET ${QDX_QT}::${target}) # Qt 6 has the print support in its library
      set(dll $<TARGET_FILE:${QDX_QT}::${target}>)
      list(APPEND commands
           COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
           COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll}
                   ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder})
      install(FILES ${dll} DESTINATION ${QDX_INSTALL_DIR}/${folder})
    endif()
  endforeach()
  add_custom_target(qdx_qt_runtime ALL ${commands} VERBATIM)
endfunction()
