# The browser build: the same engine, behaviours and scene as the desktop program, compiled to WebAssembly
# with emscripten, with the page's backends (src/platform/web) and start-up (src/app/web). Configured by `make web`:
#   emcmake cmake -S . -B build-web -DTW_WEB_DEPS="SDL2=...;SQLITE=..."
# where TW_WEB_DEPS is the last line scripts/build-web-deps prints (the libraries it built and cached).
enable_language(C)
set(TW_WEB_DEPS "" CACHE STRING "The browser libraries' folders, as scripts/build-web-deps prints them")
foreach(entry ${TW_WEB_DEPS})
  string(REPLACE "=" ";" kv "${entry}")
  list(GET kv 0 k)
  list(GET kv 1 v)
  set(TW_WEB_${k} "${v}")
endforeach()
foreach(lib SDL2 SQLITE)
  if(NOT TW_WEB_${lib})
    message(FATAL_ERROR "web build: TW_WEB_DEPS names no ${lib} folder (run scripts/build-web-deps)")
  endif()
endforeach()

# Header-only libraries from the machine's Debian packages, seen through a folder of their own so that the
# rest of /usr/include stays out of the browser build.
set(tw_sys ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${tw_sys})
foreach(h glm nlohmann CLI stb)
  if(NOT EXISTS ${tw_sys}/${h})
    file(CREATE_LINK /usr/include/${h} ${tw_sys}/${h} SYMBOLIC)
  endif()
endforeach()

# The frame's code at -O2: -Oz or -Os there saves 30-110 KB of brotli but doubles its time per frame
# (docs/web.md has the figures). What runs outside the frame is built for size (TW_WEB_COLD_OPT below), and
# so are SQLite, which runs only at a commit, and SDL (scripts/build-web-deps).
set(TW_WEB_OPT -O2 CACHE STRING "Optimisation of the browser build's own code and its link")
# C++ exceptions as WebAssembly's own (emscripten's -fexceptions turned every call that may throw past a
# destructor into a call out to JavaScript and back: a larger and slower wasm).
set(TW_WEB_EXCEPTIONS -fwasm-exceptions CACHE STRING "How the browser build's C++ code throws")
set(TW_WEB_FLAGS ${TW_WEB_EXCEPTIONS} -ffp-contract=off -Wno-deprecated-experimental-coroutine ${TW_WEB_OPT})
set(TW_WARNINGS -Wall -Wextra -Wpedantic)
if(TUMBLEWAY_WERROR)
  list(APPEND TW_WARNINGS -Werror)
endif()

add_library(tw_web_sqlite STATIC ${TW_WEB_SQLITE}/src/sqlite3.c)
target_include_directories(tw_web_sqlite SYSTEM PUBLIC ${TW_WEB_SQLITE}/src)
# (What it leaves out heads the file: scripts/build-web-deps made its parser without those parts.)
target_compile_definitions(tw_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(tw_web_sqlite PRIVATE -ffp-contract=off -w -Oz)

add_library(tw_web_libs INTERFACE)
target_include_directories(tw_web_libs SYSTEM INTERFACE ${tw_sys} ${TW_WEB_SDL2}/include/SDL2)
target_link_libraries(tw_web_libs INTERFACE ${TW_WEB_SDL2}/lib/libSDL2.a tw_web_sqlite)

# The engine with src/platform/web (the page's stand-ins for the desktop's SDL_ttf, SDL_image, libpng,
# SDL_mixer and HTTP worker, and its loop), the app with src/app/web (the page's start-up and main()).
tw_platform_sources(tw_platform_src web)
add_library(tw_platform STATIC ${tw_platform_src})
target_include_directories(tw_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tw_platform PRIVATE ${TW_WARNINGS} PUBLIC ${TW_WEB_FLAGS})
target_compile_definitions(tw_platform PUBLIC
  TW_SOURCE_DIR="/" TW_VERSION="${PROJECT_VERSION}" GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(tw_platform PUBLIC tw_web_libs)
# Emscripten's EM_ASM macros name their arguments $0, $1 and may take none.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/web/BrowserStorage.cpp ${CMAKE_SOURCE_DIR}/src/app/web/main.cpp
  PROPERTIES COMPILE_OPTIONS "-Wno-dollar-in-identifier-extension;-Wno-gnu-zero-variadic-macro-arguments")

tw_game_and_app(web)
# Code that runs at the start, at a load or a save, or for the test interface, never in a frame, built for
# size: the scene and settings readers, the type tables, replays, the services, the store, the script
# driver and the pictures' software path (about a third of the game's code). The frame's own code
# (core, physics, render, ui, input, audio, the behaviours) stays at TW_WEB_OPT.
set(TW_WEB_COLD_OPT -Oz CACHE STRING "Optimisation of the browser build's code that runs outside the frame")
file(GLOB_RECURSE tw_cold_src CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/data/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/replay/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/services/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/store/*.cpp
  ${CMAKE_SOURCE_DIR}/src/game/online/*.cpp ${CMAKE_SOURCE_DIR}/src/app/*.cpp ${CMAKE_SOURCE_DIR}/src/app/web/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/*/Types.cpp ${CMAKE_SOURCE_DIR}/src/game/*/Types.cpp)
list(APPEND tw_cold_src ${CMAKE_SOURCE_DIR}/src/platform/render/ScreenshotWriter.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/render/SoftwareFrame.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/render/BandRasteriser.cpp ${CMAKE_SOURCE_DIR}/src/platform/web/StbPngFile.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/BrowserStorage.cpp)
set_property(SOURCE ${tw_cold_src} APPEND PROPERTY COMPILE_OPTIONS ${TW_WEB_COLD_OPT})
# (The precompiled headers below are made at TW_WEB_OPT, and clang refuses them at another level.)
set_property(SOURCE ${tw_cold_src} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
# The headers nearly every file reads, compiled once for the three libraries: each emcc run otherwise
# spends most of its time on them.
target_precompile_headers(tw_platform PRIVATE <nlohmann/json.hpp> <glm/glm.hpp> <functional> <memory> <string> <vector>)
target_precompile_headers(tw_game REUSE_FROM tw_platform)
target_precompile_headers(tw_app REUSE_FROM tw_platform)

# The page's data: the scene, the settings and the label font, at the paths the desktop program finds them.
# The font is cut down to the characters the game can draw: printable ASCII and Latin-1, and every other
# character in the content's texts and the sources' own strings ("Рекорд").
set(TW_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "The labels' font in the page")
file(GLOB_RECURSE tw_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json)
file(GLOB_RECURSE tw_game_text CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
set(tw_font ${CMAKE_BINARY_DIR}/font/DejaVuSans.ttf)
add_custom_command(OUTPUT ${tw_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/font
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web-glyphs ${CMAKE_BINARY_DIR}/font/glyphs.txt ${tw_content} ${tw_game_text}
  COMMAND pyftsubset ${TW_WEB_FONT} --text-file=${CMAKE_BINARY_DIR}/font/glyphs.txt
          --unicodes=U+0020-007E,U+00A0-00FF --layout-features=kern,liga --no-hinting --desubroutinize
          --output-file=${tw_font}
  DEPENDS ${TW_WEB_FONT} ${tw_content} ${tw_game_text} ${CMAKE_SOURCE_DIR}/scripts/web-glyphs
  COMMENT "The labels' font, cut down to the game's characters")
add_custom_target(tw_web_font DEPENDS ${tw_font})
# The scene's files without their layout whitespace (a third of their bytes), at the same names.
file(GLOB tw_scene_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/scenes/*.json)
set(tw_scenes ${CMAKE_BINARY_DIR}/content/scenes)
set(tw_scene_out "")
foreach(f ${tw_scene_files})
  get_filename_component(n ${f} NAME)
  list(APPEND tw_scene_out ${tw_scenes}/${n})
endforeach()
add_custom_command(OUTPUT ${tw_scene_out}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web-json-min ${tw_scenes} ${tw_scene_files}
  DEPENDS ${tw_scene_files} ${CMAKE_SOURCE_DIR}/scripts/web-json-min
  COMMENT "The scene's files, without their layout whitespace")
add_custom_target(tw_web_scenes DEPENDS ${tw_scene_out})

add_executable(tumbleway ${CMAKE_SOURCE_DIR}/src/app/web/main.cpp)
add_dependencies(tumbleway tw_web_font tw_web_scenes)
set_target_properties(tumbleway PROPERTIES SUFFIX ".js")
target_compile_options(tumbleway PRIVATE ${TW_WARNINGS})
target_link_libraries(tumbleway PRIVATE tw_app)
target_link_options(tumbleway PRIVATE ${TW_WEB_OPT}
  ${TW_WEB_EXCEPTIONS} -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','FS','UTF8ToString']"
  # The online client's requests on the page's fetch (platform/web/BrowserOnlineWorker.cpp).
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/online-fetch.js"
  # What SDL's browser backends call in emscripten's library (its own port would pull them in); read from
  # a file because the names start with '$'.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl-library-funcs.txt"
  "SHELL:--preload-file ${tw_scenes}@/content/scenes"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/settings.json@/content/settings.json"
  "SHELL:--preload-file ${tw_font}@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
set_property(TARGET tumbleway APPEND PROPERTY LINK_DEPENDS ${tw_content} ${tw_scene_out} ${tw_font}
  ${CMAKE_SOURCE_DIR}/web/online-fetch.js)

# build-web/dist: what to deploy (scripts/web-dist), remade after every build.
file(GLOB tw_web_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_target(tw_web_dist ALL
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web-dist ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/web
  DEPENDS tumbleway ${tw_web_files} ${CMAKE_SOURCE_DIR}/scripts/web-dist
  COMMENT "The files to deploy, in dist/")
