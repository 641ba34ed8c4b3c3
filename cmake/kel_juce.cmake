# The plug-in framework compiled once into one static library, `kel_juce`, that
# every JUCE-using target links. Each JUCE module is an interface library that
# adds its sources to whoever links it; linking them privately here compiles
# them exactly once, and the include paths and settings are passed on publicly.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(KEL_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils juce_opengl)

# JUCE 7.0.5 never frees the X visual it looks up when it attaches a GL
# context, so every editor opened leaks one. The GL module is compiled from a
# copy whose native header hands that visual to XFree; nothing else differs.
get_target_property(kel_gl_sources juce::juce_opengl INTERFACE_SOURCES)
list(FILTER kel_gl_sources INCLUDE REGEX "/juce_opengl\\.cpp$")
get_filename_component(kel_gl_module ${kel_gl_sources} DIRECTORY)
set(kel_gl_copy ${CMAKE_BINARY_DIR}/juce_patched/juce_opengl)
set(kel_gl_native native/juce_OpenGL_linux_X11.h)
file(COPY ${kel_gl_module}/ DESTINATION ${kel_gl_copy} PATTERN ${kel_gl_native} EXCLUDE)
file(READ ${kel_gl_module}/${kel_gl_native} kel_gl_text)
set(kel_gl_from "auto visual = glXGetVisualFromFBConfig (display, *bestConfig);")
string(FIND "${kel_gl_text}" "${kel_gl_from}" kel_gl_at)
if(kel_gl_at EQUAL -1)
  message(FATAL_ERROR "JUCE's GL module changed; its patch no longer applies: ${kel_gl_from}")
endif()
string(REPLACE "${kel_gl_from}"
  "auto visual = makeXFreePtr (glXGetVisualFromFBConfig (display, *bestConfig));"
  kel_gl_text "${kel_gl_text}")
file(WRITE ${kel_gl_copy}/native.tmp "${kel_gl_text}")
file(COPY_FILE ${kel_gl_copy}/native.tmp ${kel_gl_copy}/${kel_gl_native} ONLY_IF_DIFFERENT)
set_property(TARGET juce_opengl PROPERTY INTERFACE_SOURCES ${kel_gl_copy}/juce_opengl.cpp)

# JUCE 7.0.5's GIF decoder reads two bytes before its buffer on the first code
# of an image (and after a failed block read), which the sanitizer build
# reports whenever the dragging-hand cursor is made from its GIF. The
# graphics module is compiled from a copy whose decoder carries those bytes
# only once a block has been read, and takes a failed read as the end.
get_target_property(kel_gfx_sources juce::juce_graphics INTERFACE_SOURCES)
set(kel_gfx_main ${kel_gfx_sources})
list(FILTER kel_gfx_main INCLUDE REGEX "/juce_graphics\\.cpp$")
list(FILTER kel_gfx_sources EXCLUDE REGEX "/juce_graphics\\.cpp$")
get_filename_component(kel_gfx_module ${kel_gfx_main} DIRECTORY)
set(kel_gfx_copy ${CMAKE_BINARY_DIR}/juce_patched/juce_graphics)
set(kel_gif image_formats/juce_GIFLoader.cpp)
file(COPY ${kel_gfx_module}/ DESTINATION ${kel_gfx_copy} PATTERN ${kel_gif} EXCLUDE)
file(READ ${kel_gfx_module}/${kel_gif} kel_gif_text)
set(kel_gif_from "            buffer[0] = buffer [lastByteIndex - 2];
            buffer[1] = buffer [lastByteIndex - 1];

            const int n = readDataBlock (buffer + 2);")
string(FIND "${kel_gif_text}" "${kel_gif_from}" kel_gif_at)
if(kel_gif_at EQUAL -1)
  message(FATAL_ERROR "JUCE's GIF decoder changed; its patch no longer applies")
endif()
string(REPLACE "${kel_gif_from}" "            buffer[0] = lastByteIndex >= 2 ? buffer [lastByteIndex - 2] : 0;
            buffer[1] = lastByteIndex >= 2 ? buffer [lastByteIndex - 1] : 0;

            const int n = jmax (0, readDataBlock (buffer + 2));"
  kel_gif_text "${kel_gif_text}")
file(WRITE ${kel_gfx_copy}/gif.tmp "${kel_gif_text}")
file(COPY_FILE ${kel_gfx_copy}/gif.tmp ${kel_gfx_copy}/${kel_gif} ONLY_IF_DIFFERENT)
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES
  ${kel_gfx_sources} ${kel_gfx_copy}/juce_graphics.cpp)

add_library(kel_juce STATIC EXCLUDE_FROM_ALL)
set(kel_juce_defs
  JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
  JUCE_USE_MP3AUDIOFORMAT=0 JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0)
foreach(m ${KEL_JUCE_MODULES})
  target_link_libraries(kel_juce PRIVATE juce::${m})
  list(APPEND kel_juce_defs JUCE_MODULE_AVAILABLE_${m}=1)
  target_include_directories(kel_juce SYSTEM PUBLIC
    $<TARGET_PROPERTY:juce::${m},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_compile_definitions(kel_juce PUBLIC ${kel_juce_defs}
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
target_link_libraries(kel_juce PRIVATE juce::juce_recommended_config_flags)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEL_JUCE_DEPS REQUIRED IMPORTED_TARGET alsa freetype2 gl x11 libpng libjpeg zlib)
target_link_libraries(kel_juce PUBLIC PkgConfig::KEL_JUCE_DEPS Threads::Threads ${CMAKE_DL_LIBS})
