# The mingw-w64 cross build for one Windows architecture, named by its
# triplet: -DVANTREL_TRIPLET=x86_64-w64-mingw32 or i686-w64-mingw32 (the
# presets win64 and win32 set it).
set(VANTREL_TRIPLET "" CACHE STRING "mingw-w64 triplet: x86_64-w64-mingw32 or i686-w64-mingw32")
if(VANTREL_TRIPLET STREQUAL "x86_64-w64-mingw32")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(VANTREL_DIST_ARCH x64)
elseif(VANTREL_TRIPLET STREQUAL "i686-w64-mingw32")
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(VANTREL_DIST_ARCH x86)
  # Every double operation rounds to double as on x86_64: without this the
  # i686 code keeps intermediates in 80-bit x87 registers, and a product such
  # as (19.99 - -0.51) * 40 floors to 819 instead of 820.
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
else()
  message(FATAL_ERROR "VANTREL_TRIPLET must be x86_64-w64-mingw32 or i686-w64-mingw32, not '${VANTREL_TRIPLET}'")
endif()
# try_compile projects read this file again: hand them the triplet.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_TRIPLET)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VANTREL_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
