# Hardening of the native build, as Debian builds its packages: fortified libc calls,
# stack protector, position-independent executables and a read-only, eagerly bound
# relocation table. The sanitizer and fuzz builds turn it off (-DKESTREL_HARDENING=OFF):
# _FORTIFY_SOURCE's checked libc calls bypass the sanitizers' own interceptors.
#
# The MinGW cross build takes none of it: its stack protector and fortified calls need
# libssp linked by hand, and binutils already marks Windows programs for ASLR
# (dynamicbase, high-entropy-va) and DEP (nxcompat) by default.
option(KESTREL_HARDENING "Build with the hardening flags of Debian packages" ON)
if(NOT KESTREL_HARDENING OR WIN32)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# _FORTIFY_SOURCE needs optimisation; an unoptimised build would only get a warning.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>)
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro,-z,now)
