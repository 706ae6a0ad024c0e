# Cross build for 64-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Qt for Windows comes from scripts/build-qt-windows.sh (same cache folder rule);
# moc, rcc and uic come from the host's Qt in /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads flavour: the win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)

if(NOT MIRAMIDO_QT_WINDOWS)
    if(DEFINED ENV{MIRAMIDO_WIN_CACHE})
        set(MIRAMIDO_QT_WINDOWS "$ENV{MIRAMIDO_WIN_CACHE}")
    else()
        set(MIRAMIDO_QT_WINDOWS /var/cache/miramido/qt-6.4.2-mingw64)
    endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRAMIDO_QT_WINDOWS)
# Only once installed: Qt's own build uses this file too, before the folder exists.
if(EXISTS "${MIRAMIDO_QT_WINDOWS}/lib/cmake/Qt6")
    list(APPEND CMAKE_FIND_ROOT_PATH "${MIRAMIDO_QT_WINDOWS}")
    list(APPEND CMAKE_PREFIX_PATH "${MIRAMIDO_QT_WINDOWS}")
    set(QT_HOST_PATH /usr)
    # /usr/lib/cmake exists too, so Qt would guess the wrong folder for the host's packages.
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
    # Build steps and ctest run the .exe files under wine, with Qt's and mingw's DLLs on its
    # PATH; wine stays quiet but still names a missing DLL. Wine does not pass variables named
    # QT_* to the program: set WINEQT_QPA_PLATFORM=minimal to get QT_QPA_PLATFORM there. The
    # wine prefix (its C: drive and registry) belongs to the build folder; made without
    # wine's offer to install .NET and a browser engine, which would wait for a click.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "WINEPATH=${MIRAMIDO_QT_WINDOWS}/bin"
            WINEDEBUG=-all,err+module WINEDLLOVERRIDES=mscoree,mshtml=
            ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()

# Programs (the host's moc and friends) from the host; headers, libraries and packages
# only from the mingw-w64 and Qt for Windows folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
