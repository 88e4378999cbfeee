# Cross-build for 64-bit Windows 10 with Debian's MinGW-w64. The -posix compilers carry the
# thread support that std::thread and std::jthread need. Everything links statically, so the
# executables import only system DLLs; Wine runs them for ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVANE_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUORVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_MINGW}-windres)

# The cross-built libraries' prefix (scripts/windows-libraries.sh) and the MinGW-w64 root.
if(NOT QUORVANE_WINDOWS_PREFIX)
  set(QUORVANE_WINDOWS_PREFIX "$ENV{QUORVANE_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH ${QUORVANE_WINDOWS_PREFIX} /usr/${QUORVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 and later.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(QUORVANE_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${QUORVANE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${QUORVANE_MINGW}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  # The compiler searches its own root already; naming it again with -I breaks #include_next.
  set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "/usr/${QUORVANE_MINGW}/include")
  set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} "/usr/${QUORVANE_MINGW}/lib")
endif()
