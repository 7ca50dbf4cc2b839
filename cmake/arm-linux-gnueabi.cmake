# Cross build for 32-bit ARM Linux (every Raspberry Pi on a 32-bit system)
# with Debian's g++-arm-linux-gnueabi, the armel port: its compiler and
# libraries are built for ARMv5TE with the soft-float calling convention,
# so the statically linked programs run on the ARM1176 of a Pi Zero or
# Pi 1 (ARMv6) as well as on the ARMv7 and ARMv8 boards in 32-bit mode.
# Debian's armhf port would not do: its libraries assume ARMv7 with
# VFPv3-D16 and Thumb-2, which an ARM1176 lacks.  Being static, the
# programs ask nothing of the system's own libraries or float convention.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
