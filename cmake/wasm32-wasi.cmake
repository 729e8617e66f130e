# Compiles the page's module (vok's core and library part, and
# web/vok_web.cpp) to WebAssembly with clang and Debian's wasi-libc and
# libc++ (clang lld wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
# libclang-rt-14-dev-wasm32):
#   cmake -S . -B build-page -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# web/build makes such a build and bundles its vok.wasm with the page.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VOK_PAGE_MODULE ON)

if(DEFINED ENV{WASM_CXX})
  set(CMAKE_CXX_COMPILER $ENV{WASM_CXX})
else()
  set(CMAKE_CXX_COMPILER clang++)
endif()
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler is tried without linking a program, which needs the module's
# own link options.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
