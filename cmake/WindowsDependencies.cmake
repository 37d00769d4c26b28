# The third-party libraries of the Windows build, from scripts/windows/prepare.sh's folder
# (QIVO_WINDOWS_DEPS), under the names the Linux build gets them by from pkg-config, so that the
# subsystems' CMake files link them the same way on both systems.
set(deps "${QIVO_WINDOWS_DEPS}")
foreach(required ffmpeg/lib/libavcodec.a ffmpeg/lib/libavutil.a dispatcher/lib/libvpl.a
                 nlohmann/include/nlohmann/json.hpp)
  if(NOT EXISTS "${deps}/${required}")
    message(FATAL_ERROR "${deps}/${required} is missing: run scripts/windows/prepare.sh first")
  endif()
endforeach()

# The Media SDK: Debian's headers (the API the Linux build is written against, its structures
# the same on Windows) and the dispatcher built from Debian's onevpl source, linked in.
set(MFX_INCLUDE_DIRS /usr/include/mfx)
add_library(PkgConfig::MFX INTERFACE IMPORTED)
target_include_directories(PkgConfig::MFX SYSTEM INTERFACE ${MFX_INCLUDE_DIRS})
target_link_libraries(PkgConfig::MFX INTERFACE "${deps}/dispatcher/lib/libvpl.a" ole32 uuid advapi32 cfgmgr32 dxgi d3d9 d3d11)

# libavcodec and libavutil, static: each binary that decodes carries its own copy.
add_library(PkgConfig::LIBAV INTERFACE IMPORTED)
target_include_directories(PkgConfig::LIBAV SYSTEM INTERFACE "${deps}/ffmpeg/include")
target_link_libraries(PkgConfig::LIBAV INTERFACE "${deps}/ffmpeg/lib/libavcodec.a" "${deps}/ffmpeg/lib/libavutil.a" ole32 user32 bcrypt atomic)

# The JSON library is headers only.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${deps}/nlohmann/include")
set(nlohmann_json_FOUND TRUE)
