# The loader's tests and the small engine libraries they load instead of the real one.
# They run from a folder of their own, where no real engine sits beside the program, so
# that the environment variable is what they load from.
add_executable(terrava_loader_tests ${CMAKE_CURRENT_LIST_DIR}/KDMEngineUtilsTest.cpp)
set_target_properties(terrava_loader_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_CURRENT_BINARY_DIR}/loader)
# The tests ask the dynamic loader themselves whether a library is still loaded.
target_link_libraries(terrava_loader_tests PRIVATE terrava_storage GTest::gtest_main
                                                   ${CMAKE_DL_LIBS})
gtest_discover_tests(terrava_loader_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The fakes go to a folder of their own, so that none of them is ever taken for the
# libKDMEngine.so beside the program.
set(TERRAVA_FAKE_ENGINE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/fakeengines)
set(TERRAVA_FAKE_ENGINE_DIR ${CMAKE_CURRENT_BINARY_DIR}/fakeengines)

# terrava_add_fake_engine(<target> <source> [<compile definition>...])
function(terrava_add_fake_engine target source)
  add_library(${target} MODULE ${TERRAVA_FAKE_ENGINE_SOURCE_DIR}/${source})
  target_include_directories(${target}
    PRIVATE $<TARGET_PROPERTY:terrava_storage,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TERRAVA_FAKE_ENGINE_DIR})
  add_dependencies(terrava_loader_tests ${target})
endfunction()

terrava_add_fake_engine(terrava_fake_engine_good FakeEngine.cpp FAKE_ENGINE_VERSION="2.5.13")
# The same engine again for the shared-engine tests: the copy above is loaded for good by
# LoadKDMEngineFrom, this one must be unloadable by ReleaseKDMEngine in the same process.
terrava_add_fake_engine(terrava_fake_engine_shared FakeEngine.cpp FAKE_ENGINE_VERSION="2.5.13")
terrava_add_fake_engine(terrava_fake_engine_newer FakeEngine.cpp FAKE_ENGINE_VERSION="3.0.14")
terrava_add_fake_engine(terrava_fake_engine_old FakeEngine.cpp FAKE_ENGINE_VERSION="2.5.12")
terrava_add_fake_engine(terrava_fake_engine_failing FakeEngine.cpp FAKE_ENGINE_RESULT=5)
terrava_add_fake_engine(terrava_fake_engine_empty FakeEngine.cpp FAKE_ENGINE_NO_OBJECT)
terrava_add_fake_engine(terrava_fake_library_no_export NoExportLibrary.cpp)
# The factory's name, but the library says it is the report engine.
terrava_add_fake_engine(terrava_fake_engine_foreign FakeEngine.cpp
                        FAKE_ENGINE_IDENTITY="LVXEngine 1")
# An old library from before engines named themselves.
terrava_add_fake_engine(terrava_fake_engine_anonymous FakeEngine.cpp FAKE_ENGINE_ANONYMOUS)

target_compile_definitions(terrava_loader_tests PRIVATE
  TEST_PROGRAM_FOLDER="$<TARGET_FILE_DIR:terrava_loader_tests>"
  FAKE_ENGINE_GOOD="$<TARGET_FILE:terrava_fake_engine_good>"
  FAKE_ENGINE_SHARED="$<TARGET_FILE:terrava_fake_engine_shared>"
  FAKE_ENGINE_NEWER="$<TARGET_FILE:terrava_fake_engine_newer>"
  FAKE_ENGINE_OLD="$<TARGET_FILE:terrava_fake_engine_old>"
  FAKE_ENGINE_FAILING="$<TARGET_FILE:terrava_fake_engine_failing>"
  FAKE_ENGINE_EMPTY="$<TARGET_FILE:terrava_fake_engine_empty>"
  FAKE_LIBRARY_NO_EXPORT="$<TARGET_FILE:terrava_fake_library_no_export>"
  FAKE_ENGINE_FOREIGN="$<TARGET_FILE:terrava_fake_engine_foreign>"
  FAKE_ENGINE_ANONYMOUS="$<TARGET_FILE:terrava_fake_engine_anonymous>"
)
