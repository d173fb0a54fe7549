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

# The behaviours: every folder of src/game.
function(tw_game_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The composition root: src/app and src/app/BACKEND, without the backend's main.cpp (the program's own).
function(tw_app_sources out backend)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp ${CMAKE_SOURCE_DIR}/src/app/${backend}/*.cpp)
  list(REMOVE_ITEM found ${CMAKE_SOURCE_DIR}/src/app/${backend}/main.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The engine never reaches up: a platform file that includes game or app code stops the configure step.
file(GLOB_RECURSE tw_platform_all CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/*.h)
foreach(f ${tw_platform_all})
  file(STRINGS ${f} tw_bad REGEX "^[ \t]*#[ \t]*include[ \t]*\"(game|app)/")
  if(tw_bad)
    file(RELATIVE_PATH tw_rel ${CMAKE_SOURCE_DIR} ${f})
    message(FATAL_ERROR "${tw_rel}: the engine includes code above it: ${tw_bad}")
  endif()
endforeach()
