# Project files as the program opens them: the engine's reader, the schema check against
# the program's versions, and the grid over the records. The engine is linked in, not
# loaded, so that its code is instrumented with the rest. Included by fuzz/CMakeLists.txt
# after terrava_add_fuzzer is defined.
terrava_add_fuzzer(fuzz_project_file
  SOURCES ProjectFileFuzzer.cpp ${CMAKE_SOURCE_DIR}/source/storage/engine/KDMEngineMain.cpp
  LIBRARIES kdm_engine_core terrava_storage terrava_model
  MAX_LEN 262144
  DICTIONARY project_file.dict)
