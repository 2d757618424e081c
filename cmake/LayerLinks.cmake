# What each layer may link, for the test LayerLinks. Included at the end of the top
# CMakeLists.txt, when every target is known: the link closure of each library below is
# walked through the target graph (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES, a static
# library's private ones included) and written with its rule to layer-links.txt, which
# cmake/CheckLayerLinks.cmake reads together with the NEEDED entries of the built files.

# Imported targets are known only below the folder that found them: found here as well,
# the walk goes on through them (Qt6::PrintSupport brings Qt6::Widgets, for one).
if(TERRAVA_BUILD_APP)
  find_package(Qt6 QUIET COMPONENTS Gui Widgets OpenGL OpenGLWidgets PrintSupport Network Test)
endif()

# Any Qt widget module (Widgets, OpenGLWidgets, …) by target or file, and the workbook
# writers. Matched against lower case.
set(TERRAVA_LINKS_WIDGETS "qt6::[a-z]*widgets|libqt6[a-z]*widgets")
set(TERRAVA_LINKS_WORKBOOK "terrava_workbook|xlsxwriter")

# Every library and link item that linking target brings in, itself first.
function(terrava_link_closure target result)
  set(closure "")
  set(queue "${target}")
  while(queue)
    list(POP_FRONT queue item)
    # A static library's own dependencies reach its users as $<LINK_ONLY:…>.
    while(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item "${CMAKE_MATCH_1}")
    endwhile()
    if(item STREQUAL "" OR item IN_LIST closure)
      continue()
    endif()
    # Any other item stays as written: a target name, a file, a flag or an expression.
    list(APPEND closure "${item}")
    if(TARGET "${item}")
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(links "${item}" ${property})
        if(links)
          list(APPEND queue ${links})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${result} "${closure}" PARENT_SCOPE)
endfunction()

# One line a rule: the target, "forbid" or "require", a lower-case regular expression
# and the target's closure, its items separated by "|". A required item keeps the walk honest: a closure that misses
# what it must hold would let any forbidden item through as well.
set(TERRAVA_LINK_RULES "")
function(terrava_link_rule target kind pattern)
  if(NOT TARGET ${target})
    return()
  endif()
  terrava_link_closure(${target} closure)
  string(REPLACE ";" "|" closure "${closure}")
  string(TOLOWER "${closure}" closure)
  set(TERRAVA_LINK_RULES "${TERRAVA_LINK_RULES}${target}\t${kind}\t${pattern}\t${closure}\n"
      PARENT_SCOPE)
endfunction()

# The engine, the storage layer, the model and the document: standard C++, neither
# widgets nor workbooks. The command-line core is built on them alone. The site and
# survey libraries and the tool's survey commands add CGAL and GDAL, the CAD library and
# the tool's drawing command dxflib, the design library and the tool's design command
# Boost's headers; no widgets.
foreach(target IN ITEMS terrava_common terrava_storage kdm_engine_core KDMEngine terrava_model
                        terrava_document terrava_cli_core terrava_site terrava_boundary
                        terrava_survey terrava_cli_survey terrava_cad terrava_cli_cad
                        terrava_design terrava_cli_design)
  terrava_link_rule(${target} forbid "${TERRAVA_LINKS_WIDGETS}")
  terrava_link_rule(${target} forbid "${TERRAVA_LINKS_WORKBOOK}")
endforeach()
# The table of squares without its widget: Qt Gui at most, and no workbook.
terrava_link_rule(terrava_dataplatform_core forbid "${TERRAVA_LINKS_WIDGETS}")
terrava_link_rule(terrava_dataplatform_core forbid "${TERRAVA_LINKS_WORKBOOK}")
# The export of the table, the program's and the batch tool's: a workbook, no widgets.
foreach(target IN ITEMS terrava_grid_export terrava_cli_export terrava_cli_export_tests)
  terrava_link_rule(${target} forbid "${TERRAVA_LINKS_WIDGETS}")
  terrava_link_rule(${target} require "${TERRAVA_LINKS_WORKBOOK}")
endforeach()
# The widget grid and the report do link widgets: proof that the walk sees them.
terrava_link_rule(terrava_dataplatform require "${TERRAVA_LINKS_WIDGETS}")
terrava_link_rule(terrava_report require "${TERRAVA_LINKS_WIDGETS}")

# The built files by their NEEDED entries, in the same form: the data engine library, and
# the export's test program, which links the batch tool's export and nothing of the window.
# The engine's own SQLite and the export's workbook writer show that readelf was read.
set(TERRAVA_FILE_RULES "")
function(terrava_file_rule target kind pattern)
  if(TARGET ${target})
    set(TERRAVA_FILE_RULES
        "${TERRAVA_FILE_RULES}$<TARGET_FILE:${target}>\t${kind}\t${pattern}\n" PARENT_SCOPE)
  endif()
endfunction()
terrava_file_rule(KDMEngine forbid "${TERRAVA_LINKS_WIDGETS}")
terrava_file_rule(KDMEngine forbid "${TERRAVA_LINKS_WORKBOOK}")
terrava_file_rule(KDMEngine require "libsqlite3")
terrava_file_rule(terrava_cli_export_tests forbid "${TERRAVA_LINKS_WIDGETS}")
terrava_file_rule(terrava_cli_export_tests require "libxlsxwriter")

file(WRITE ${CMAKE_BINARY_DIR}/layer-links.txt "${TERRAVA_LINK_RULES}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer-links-files.txt CONTENT "${TERRAVA_FILE_RULES}")
find_program(TERRAVA_READELF NAMES readelf REQUIRED)
add_test(NAME LayerLinks
         COMMAND ${CMAKE_COMMAND} -DLINKS=${CMAKE_BINARY_DIR}/layer-links.txt
                 -DFILES=${CMAKE_BINARY_DIR}/layer-links-files.txt -DREADELF=${TERRAVA_READELF}
                 -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerLinks.cmake)
