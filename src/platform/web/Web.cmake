# The browser build: the same engine and game sources as the desktop, with the web backend in place of
# SDL and headless, and web versions of the parts that need curl, libspng or threads.
# Output: build-web/site/ holds index.html, scratchword.js, scratchword.wasm, scratchword.data (every
# asset but the level pictures) and assets/packs/<id>/ with the level pictures, fetched per pack.

# Header-only libraries come from the host's include folder: the emscripten sysroot has none of them.
find_path(SW_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(SW_STB_INCLUDE stb/stb_image.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(SW_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(COPY ${SW_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${SW_WEB_INCLUDE})
file(COPY ${SW_STB_INCLUDE}/stb/stb_image.h ${SW_STB_INCLUDE}/stb/stb_image_write.h DESTINATION ${SW_WEB_INCLUDE}/stb)
add_library(sw_web_headers INTERFACE)
target_include_directories(sw_web_headers SYSTEM INTERFACE ${SW_WEB_INCLUDE})

# Emscripten's libc++ has only <experimental/coroutine>; Coroutine.h picks it.
# WebCompat.h fills what its libc++ lacks (floating-point from_chars).
set(SW_WEB_FLAGS -Wno-deprecated-experimental-coroutine "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/WebCompat.h")

set(SW_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/web)
# Every shell's sources and the browser's bodies; platform/desktop (curl, libspng, threads) stays out:
# web versions take its place (WebHttp, WebPng, WebBackgroundQueue and WebPngJob, which hands the
# cover's encoding to the page).
file(GLOB SW_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/web/*.cpp)
sw_layer(platform SOURCES ${SW_PLATFORM_SOURCES} DEPENDS sw_web_headers)
target_compile_options(sw_platform PUBLIC ${SW_WEB_FLAGS})
target_compile_definitions(sw_platform PUBLIC SW_HAVE_WEB=1)

# The game's folders, as on the desktop (each picks its own browser bodies).
sw_add_game_layers()

# ---- The site --------------------------------------------------------------------------------
# The module links into web-module/; build-site.js then makes the site folder from it, the staged
# assets and the page's files (web/): hashed names, the service worker, the manifest, the subset
# fonts and the precompressed siblings.
set(SW_SITE ${CMAKE_BINARY_DIR}/site)
set(SW_MODULE_DIR ${CMAKE_BINARY_DIR}/web-module)
set(SW_STAGE ${CMAKE_BINARY_DIR}/web-stage)
set(SW_WEB_PAGE ${CMAKE_SOURCE_DIR}/web)
find_program(SW_PYFTSUBSET pyftsubset REQUIRED)
find_program(SW_NODE node REQUIRED)
file(GLOB_RECURSE SW_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/config/settings.json)
add_custom_command(
  OUTPUT ${SW_STAGE}/stamp
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DSTAGE=${SW_STAGE}
          -P ${SW_WEB_PAGE}/StageAssets.cmake
  DEPENDS ${SW_ASSET_FILES} ${SW_WEB_PAGE}/StageAssets.cmake
  COMMENT "Staging the web assets")
add_custom_target(sw_web_assets DEPENDS ${SW_STAGE}/stamp)

add_executable(scratchword ${CMAKE_CURRENT_SOURCE_DIR}/app/WebMain.cpp)
target_link_libraries(scratchword PRIVATE sw_app)
add_dependencies(scratchword sw_web_assets)
set_target_properties(scratchword PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SW_MODULE_DIR} SUFFIX ".js")
# The page fetches the wasm and the data itself (for its progress bar) and hands them over
# (Module.wasmBinary, Module.getPreloadedPackage); the service worker keeps them for the next visit.
# The functions the page calls are exported where they are defined (EMSCRIPTEN_KEEPALIVE in
# WebMain.cpp); the list here names only the runtime's own.
target_link_options(scratchword PRIVATE
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=64MB"
  "SHELL:-s MIN_WEBGL_VERSION=1" "SHELL:-s MAX_WEBGL_VERSION=1"
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,UTF8ToString"
  "SHELL:-s EXIT_RUNTIME=0"
  -lidbfs.js
  "SHELL:--pre-js ${SW_WEB_PAGE}/pre.js"
  "SHELL:--preload-file ${SW_STAGE}/root@/")
set_property(TARGET scratchword APPEND PROPERTY LINK_DEPENDS ${SW_WEB_PAGE}/pre.js ${SW_STAGE}/stamp)

set(SW_SITE_INPUTS ${SW_WEB_PAGE}/build-site.js ${SW_WEB_PAGE}/index.html ${SW_WEB_PAGE}/sw.js
    ${SW_WEB_PAGE}/icons/icon-192.png ${SW_WEB_PAGE}/icons/icon-512.png ${SW_WEB_PAGE}/icons/maskable-512.png
    ${SW_WEB_PAGE}/icons/apple-touch-icon.png ${SW_WEB_PAGE}/icons/favicon.ico
    # the game's language table, which the page speaks by
    ${CMAKE_SOURCE_DIR}/tools/content/langs.py ${CMAKE_SOURCE_DIR}/src/state/LangSystem.cpp)
add_custom_command(
  OUTPUT ${SW_SITE}/index.html
  COMMAND ${SW_NODE} ${SW_WEB_PAGE}/build-site.js --module ${SW_MODULE_DIR} --stage ${SW_STAGE}
          --page ${SW_WEB_PAGE} --assets ${CMAKE_SOURCE_DIR}/assets
          --settings ${CMAKE_SOURCE_DIR}/config/settings.json --site ${SW_SITE}
  DEPENDS scratchword ${SW_STAGE}/stamp ${SW_SITE_INPUTS} ${CMAKE_SOURCE_DIR}/assets/fonts/NotoSans-Bold.ttf
          ${CMAKE_SOURCE_DIR}/assets/fonts/NotoSans-Regular.ttf
  COMMENT "Making the web site")
add_custom_target(sw_web_site ALL DEPENDS ${SW_SITE}/index.html)
