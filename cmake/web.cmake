# The browser build: the same engine, behaviours and scene as the desktop program, compiled to WebAssembly
# with emscripten, with the page's backends (src/platform/web, src/app/web). Configured by `make web`:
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

set(TW_WEB_FLAGS -fexceptions -ffp-contract=off -Wno-deprecated-experimental-coroutine)
set(TW_WARNINGS -Wall -Wextra -Wpedantic)
if(TUMBLEWAY_WERROR)
  list(APPEND TW_WARNINGS -Werror)
endif()

add_library(tw_web_sqlite STATIC ${TW_WEB_SQLITE}/src/sqlite3.c)
target_include_directories(tw_web_sqlite SYSTEM PUBLIC ${TW_WEB_SQLITE}/src)
target_compile_definitions(tw_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_OMIT_WAL SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(tw_web_sqlite PRIVATE -ffp-contract=off -w)

add_library(tw_web_libs INTERFACE)
target_include_directories(tw_web_libs SYSTEM INTERFACE ${tw_sys} ${TW_WEB_SDL2}/include/SDL2)
target_link_libraries(tw_web_libs INTERFACE ${TW_WEB_SDL2}/lib/libSDL2.a tw_web_sqlite)

# The desktop's SDL_ttf, SDL_image, libpng, SDL_mixer and HTTP worker have browser stand-ins in src/platform/web; the command
# line, the window loop and main() give way to the page's loop in src/app/web.
file(GLOB_RECURSE tw_platform_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
list(REMOVE_ITEM tw_platform_src ${CMAKE_SOURCE_DIR}/src/platform/render/TtfFace.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/render/PngFile.cpp ${CMAKE_SOURCE_DIR}/src/platform/render/PngEncoder.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/audio/MixerOutput.cpp ${CMAKE_SOURCE_DIR}/src/platform/services/OnlineWorker.cpp)
add_library(tw_platform STATIC ${tw_platform_src})
target_include_directories(tw_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tw_platform PRIVATE ${TW_WARNINGS} PUBLIC ${TW_WEB_FLAGS})
target_compile_definitions(tw_platform PUBLIC
  TW_SOURCE_DIR="/" TW_VERSION="${PROJECT_VERSION}" GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(tw_platform PUBLIC tw_web_libs)
# Emscripten's EM_ASM macros name their arguments $0, $1 and may take none.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/web/BrowserStorage.cpp ${CMAKE_SOURCE_DIR}/src/app/web/WebMain.cpp
  PROPERTIES COMPILE_OPTIONS "-Wno-dollar-in-identifier-extension;-Wno-gnu-zero-variadic-macro-arguments")

set(tw_game_src "")
foreach(folder ${TW_GAME_FOLDERS})
  file(GLOB_RECURSE tw_found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND tw_game_src ${tw_found})
endforeach()
add_library(tw_game STATIC ${tw_game_src})
target_compile_options(tw_game PRIVATE ${TW_WARNINGS})
target_link_libraries(tw_game PUBLIC tw_platform)

file(GLOB tw_app_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
foreach(f main App CommandLine WindowApp WindowLoop)
  list(REMOVE_ITEM tw_app_src ${CMAKE_SOURCE_DIR}/src/app/${f}.cpp)
endforeach()
add_library(tw_app STATIC ${tw_app_src})
target_compile_options(tw_app PRIVATE ${TW_WARNINGS})
target_link_libraries(tw_app PUBLIC tw_game)

# The page: index.html and its script from web/, the program, and its data (the scene, the settings and
# the label font, at the paths the desktop program finds them).
set(TW_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "The labels' font in the page")
add_executable(tumbleway ${CMAKE_SOURCE_DIR}/src/app/web/WebMain.cpp)
set_target_properties(tumbleway PROPERTIES SUFFIX ".js")
target_compile_options(tumbleway PRIVATE ${TW_WARNINGS})
target_link_libraries(tumbleway PRIVATE tw_app)
target_link_options(tumbleway PRIVATE
  -fexceptions -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','FS','UTF8ToString']"
  # What SDL's browser backends call in emscripten's library (its own port would pull them in); read from
  # a file because the names start with '$'.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl-library-funcs.txt"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/scenes@/content/scenes"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/settings.json@/content/settings.json"
  "SHELL:--preload-file ${TW_WEB_FONT}@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
file(GLOB tw_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/scenes/*.json)
set_property(TARGET tumbleway APPEND PROPERTY LINK_DEPENDS ${tw_content})
foreach(f index.html tumbleway-page.js)
  add_custom_command(TARGET tumbleway POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f})
endforeach()
