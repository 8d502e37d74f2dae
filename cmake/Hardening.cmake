# The hardening that distributions build their packages with: a stack
# protector, the checked variants of the C library's string and I/O calls
# (FORTIFY), position-independent executables, and a relocation table that is
# read-only after start (full RELRO: -z relro with -z now, BIND_NOW).
# Flags that the builder gives already (CMAKE_CXX_FLAGS, say from
# dpkg-buildflags) are not given twice in another form.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(OUTPUT_VARIABLE velmor_pie_output LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

check_cxx_compiler_flag(-fstack-protector-strong VELMOR_HAS_STACK_PROTECTOR)
if(VELMOR_HAS_STACK_PROTECTOR AND NOT CMAKE_CXX_FLAGS MATCHES "-fstack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

# FORTIFY needs the optimiser (without it glibc warns and checks nothing), so
# it is given to the optimised configurations only; a compiler or a builder
# that defines it already keeps its own level.
check_cxx_source_compiles("
#ifdef _FORTIFY_SOURCE
#error defined
#endif
int main() { return 0; }" VELMOR_FORTIFY_NOT_PREDEFINED)
if(VELMOR_FORTIFY_NOT_PREDEFINED AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()

check_linker_flag(CXX "LINKER:-z,relro" VELMOR_HAS_RELRO)
check_linker_flag(CXX "LINKER:-z,now" VELMOR_HAS_BIND_NOW)
if(VELMOR_HAS_RELRO AND VELMOR_HAS_BIND_NOW)
  add_link_options("LINKER:-z,relro" "LINKER:-z,now")
endif()
