# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64
# multiarch libraries (dpkg --add-architecture arm64). Programs built with it run
# here through qemu-user: ctest and the test discovery go through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
# The emulator also runs JUCE's helper that writes the LV2 bundle's manifest.
# The cross compiler's C library (in /usr/aarch64-linux-gnu/lib) comes first:
# the arm64 multiarch packages bring a newer libc.so.6 that the cross loader
# would otherwise pick, and a loader and a C library of different builds hang
# in the first pthread_create.
find_program(CORVELLE_QEMU_AARCH64 qemu-aarch64-static)
if(CORVELLE_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVELLE_QEMU_AARCH64} -L /usr/aarch64-linux-gnu -E
                                      LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
endif()
