# The desktop program: the engine with src/platform/desktop (SDL_ttf, SDL_image, libpng, SDL_mixer, the
# HTTP worker, the window and its fullscreen switch), the app with src/app/desktop (command line, window
# loop, main()).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf SDL2_mixer SDL2_image)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED) # the tests read screenshots back with it
find_package(Threads REQUIRED)
# HTTP for the online game-services provider (and the server).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

tw_platform_sources(tw_platform_src desktop)
add_library(tw_platform STATIC ${tw_platform_src})
target_include_directories(tw_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tw_platform PRIVATE ${TW_WARNINGS})
target_compile_definitions(tw_platform PUBLIC
  TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TW_VERSION="${PROJECT_VERSION}" GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(tw_platform PUBLIC
  PkgConfig::SDL2 glm::glm nlohmann_json::nlohmann_json
  SQLite::SQLite3 ZLIB::ZLIB Threads::Threads PkgConfig::HTTPLIB)
# Fullscreen on an X server without a window manager (platform/desktop/FullscreenSwitch.cpp) asks the
# server itself.
find_package(X11 QUIET)
if(X11_FOUND)
  target_compile_definitions(tw_platform PRIVATE TW_HAVE_X11)
  target_link_libraries(tw_platform PUBLIC X11::X11)
endif()

tw_game_and_app(desktop CLI11::CLI11)

add_executable(tumbleway src/app/desktop/main.cpp)
target_compile_options(tumbleway PRIVATE ${TW_WARNINGS})
target_link_libraries(tumbleway PRIVATE tw_app)
