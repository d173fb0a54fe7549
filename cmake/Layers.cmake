# The folders each library is made of, for every build. The engine is its portable folders plus exactly
# one backend folder: the platform's name (desktop, web, ...), which is also the name of its file in
# cmake/platforms/ and of its folder in src/app holding its main() and its own start-up.
file(GLOB tw_platform_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/platforms/*.cmake)
set(TW_BACKENDS "")
foreach(f ${tw_platform_files})
  get_filename_component(name ${f} NAME_WE)
  list(APPEND TW_BACKENDS ${name})
endforeach()
list(JOIN TW_BACKENDS "|" tw_backends_re)

# The portable engine's sources and those of src/platform/BACKEND.
function(tw_platform_sources out backend)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
  list(FILTER found EXCLUDE REGEX "/src/platform/(${tw_backends_re})/")
  file(GLOB_RECURSE own CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${backend}/*.cpp)
  set(${out} ${found} ${own} PARENT_SCOPE)
endfunction()

# The two libraries above the engine (tw_platform), alike for every platform: tw_game, the behaviours
# (every folder of src/game), and tw_app, the composition root (src/app and src/app/BACKEND without the
# backend's main.cpp, the program's own), linked with the libraries named after the backend.
function(tw_game_and_app backend)
  file(GLOB_RECURSE game_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/*.cpp)
  add_library(tw_game STATIC ${game_src})
  target_compile_options(tw_game PRIVATE ${TW_WARNINGS})
  target_link_libraries(tw_game PUBLIC tw_platform)

  file(GLOB app_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp ${CMAKE_SOURCE_DIR}/src/app/${backend}/*.cpp)
  list(REMOVE_ITEM app_src ${CMAKE_SOURCE_DIR}/src/app/${backend}/main.cpp)
  add_library(tw_app STATIC ${app_src})
  target_compile_options(tw_app PRIVATE ${TW_WARNINGS})
  target_link_libraries(tw_app PUBLIC tw_game ${ARGN})
endfunction()

# What each folder may include: the layers of docs/architecture.md, checked at every configure. A file's
# folder is the longest one listed that holds it; an include of a folder its rule does not name stops the
# configure step with the file and the line.
set(tw_low "platform/(core|data)")
set(tw_engine "platform/(core|data|store|input|physics|audio|animation|ui|render|replay|services)")
set(tw_shared "platform/(core|data|store|input|physics|audio|animation|ui|render|replay|services|window)")
set(TW_LAYER_RULES
  "platform/core"      "platform/core"
  "platform/data"      "${tw_low}"
  "platform/store"     "${tw_low}|platform/store"
  "platform/input"     "${tw_low}|platform/input"
  "platform/physics"   "${tw_low}|platform/physics"
  "platform/audio"     "${tw_low}|platform/audio"
  "platform/animation" "${tw_low}|platform/animation"
  "platform/ui"        "${tw_low}|platform/(input|ui)"
  "platform/render"    "${tw_low}|platform/(store|ui|render)"
  "platform/replay"    "${tw_low}|platform/(input|physics|store|ui|replay)"
  "platform/services"  "${tw_low}|platform/(store|ui|replay|services)"
  "platform/window"    "${tw_shared}"
  "game"               "${tw_engine}|game"
  "app"                "${tw_shared}|game|app/[A-Za-z]+\\.h"
  "server"             "${tw_shared}|platform/desktop|game|app/[A-Za-z]+\\.h|server")
# Each platform's own folders: its engine backend and its part of the app, on everything portable.
foreach(b ${TW_BACKENDS})
  list(APPEND TW_LAYER_RULES "platform/${b}" "${tw_shared}|platform/${b}")
  list(APPEND TW_LAYER_RULES "app/${b}" "${tw_shared}|platform/${b}|game|app/[A-Za-z]+\\.h|app/${b}")
endforeach()

file(GLOB_RECURSE tw_all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
list(LENGTH TW_LAYER_RULES tw_rule_count)
math(EXPR tw_rule_last "${tw_rule_count} - 1")
foreach(f ${tw_all_sources})
  file(RELATIVE_PATH tw_rel ${CMAKE_SOURCE_DIR}/src ${f})
  set(tw_folder "")
  set(tw_allowed "")
  foreach(i RANGE 0 ${tw_rule_last} 2)
    math(EXPR j "${i} + 1")
    list(GET TW_LAYER_RULES ${i} folder)
    string(LENGTH "${folder}" n)
    string(LENGTH "${tw_folder}" m)
    if(tw_rel MATCHES "^${folder}/" AND n GREATER m)
      set(tw_folder ${folder})
      list(GET TW_LAYER_RULES ${j} tw_allowed)
    endif()
  endforeach()
  if(NOT tw_folder)
    message(FATAL_ERROR "src/${tw_rel}: in no folder of the layer rules (cmake/Layers.cmake)")
  endif()
  file(STRINGS ${f} tw_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${tw_includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    if(NOT inc MATCHES "/" OR inc MATCHES "^(${tw_allowed})(/|$)")
      continue()
    endif()
    message(FATAL_ERROR "src/${tw_rel}: ${tw_folder} may not include \"${inc}\" (the layers: cmake/Layers.cmake, "
                        "docs/architecture.md)")
  endforeach()
endforeach()
