# libarchive and liblzma for the MinGW cross build, compiled from Debian's source packages
# (scripts/fetch-windows-sources.sh): only what reads zip (stored, deflated, Zip64) and 7z
# (LZMA, LZMA2, deflate, PPMd, BCJ and delta filters) archives. zlib comes from Debian's
# libz-mingw-w64-dev; bzip2 and the others are left out (such entries say their method is
# not read).

kestrel_debian_source(KESTREL_XZ_SOURCE_DIR xz-utils src/liblzma/lz/lz_decoder.c)
kestrel_debian_source(KESTREL_LIBARCHIVE_SOURCE_DIR libarchive
    libarchive/archive_read_support_format_7zip.c)

# liblzma, its decoders alone.
set(lzma ${KESTREL_XZ_SOURCE_DIR}/src/liblzma)
add_library(kestrel_liblzma STATIC
    ${lzma}/check/check.c
    ${lzma}/check/crc32_fast.c
    ${lzma}/check/crc32_table.c
    ${lzma}/check/crc64_fast.c
    ${lzma}/check/crc64_table.c
    ${lzma}/check/sha256.c
    ${lzma}/common/alone_decoder.c
    ${lzma}/common/block_decoder.c
    ${lzma}/common/block_header_decoder.c
    ${lzma}/common/block_util.c
    ${lzma}/common/common.c
    ${lzma}/common/filter_common.c
    ${lzma}/common/filter_decoder.c
    ${lzma}/common/filter_flags_decoder.c
    ${lzma}/common/index.c
    ${lzma}/common/index_hash.c
    ${lzma}/common/stream_decoder.c
    ${lzma}/common/stream_flags_common.c
    ${lzma}/common/stream_flags_decoder.c
    ${lzma}/common/vli_decoder.c
    ${lzma}/common/vli_size.c
    ${lzma}/delta/delta_common.c
    ${lzma}/delta/delta_decoder.c
    ${lzma}/lz/lz_decoder.c
    ${lzma}/lzma/lzma_decoder.c
    ${lzma}/lzma/lzma2_decoder.c
    ${lzma}/rangecoder/price_table.c
    ${lzma}/simple/arm.c
    ${lzma}/simple/arm64.c
    ${lzma}/simple/armthumb.c
    ${lzma}/simple/ia64.c
    ${lzma}/simple/powerpc.c
    ${lzma}/simple/simple_coder.c
    ${lzma}/simple/simple_decoder.c
    ${lzma}/simple/sparc.c
    ${lzma}/simple/x86.c
)
target_include_directories(kestrel_liblzma SYSTEM PUBLIC ${lzma}/api)
target_include_directories(kestrel_liblzma PRIVATE ${lzma}/common ${lzma}/check ${lzma}/lz
    ${lzma}/rangecoder ${lzma}/lzma ${lzma}/delta ${lzma}/simple
    ${KESTREL_XZ_SOURCE_DIR}/src/common)
# The definitions its own CMake build gives a decoder-only library.
target_compile_definitions(kestrel_liblzma PRIVATE
    HAVE_CHECK_CRC32 HAVE_CHECK_CRC64 HAVE_CHECK_SHA256 HAVE_DECODERS
    HAVE_DECODER_ARM HAVE_DECODER_ARMTHUMB HAVE_DECODER_ARM64 HAVE_DECODER_DELTA
    HAVE_DECODER_IA64 HAVE_DECODER_LZMA1 HAVE_DECODER_LZMA2 HAVE_DECODER_POWERPC
    HAVE_DECODER_SPARC HAVE_DECODER_X86
    HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H
    TUKLIB_SYMBOL_PREFIX=lzma_)
# Linked statically into the programs: no dllimport on its functions.
target_compile_definitions(kestrel_liblzma PUBLIC LZMA_API_STATIC)
target_compile_options(kestrel_liblzma PRIVATE -w)

# libarchive, its reading of zip and 7z alone, with the configuration its sources keep for
# a Windows host built by MinGW, plus zlib and liblzma.
set(archive ${KESTREL_LIBARCHIVE_SOURCE_DIR}/libarchive)
add_library(kestrel_libarchive STATIC
    ${archive}/archive_acl.c
    ${archive}/archive_check_magic.c
    ${archive}/archive_cryptor.c
    ${archive}/archive_entry.c
    ${archive}/archive_entry_sparse.c
    ${archive}/archive_entry_xattr.c
    ${archive}/archive_hmac.c
    ${archive}/archive_options.c
    ${archive}/archive_ppmd7.c
    ${archive}/archive_ppmd8.c
    ${archive}/archive_random.c
    ${archive}/archive_rb.c
    ${archive}/archive_read.c
    ${archive}/archive_read_add_passphrase.c
    ${archive}/archive_read_set_options.c
    ${archive}/archive_read_support_format_7zip.c
    ${archive}/archive_read_support_format_zip.c
    ${archive}/archive_string.c
    ${archive}/archive_string_sprintf.c
    ${archive}/archive_util.c
    ${archive}/archive_virtual.c
    ${archive}/archive_windows.c
)
set(archive_config ${CMAKE_CURRENT_BINARY_DIR}/libarchive-config)
file(WRITE ${archive_config}/kestrel_libarchive_config.h
    "#include \"${KESTREL_LIBARCHIVE_SOURCE_DIR}/contrib/android/config/windows_host.h\"\n"
    "#undef WINVER\n#undef _WIN32_WINNT\n#define WINVER 0x0601\n#define _WIN32_WINNT 0x0601\n"
    "#define HAVE_LIBLZMA 1\n#define HAVE_LZMA_H 1\n#define HAVE_LIBZ 1\n#define HAVE_ZLIB_H 1\n"
    "#define __LIBARCHIVE_CONFIG_H_INCLUDED 1\n")
target_include_directories(kestrel_libarchive SYSTEM PUBLIC ${archive})
target_include_directories(kestrel_libarchive PRIVATE ${archive_config})
target_compile_definitions(kestrel_libarchive PRIVATE
    PLATFORM_CONFIG_H="${archive_config}/kestrel_libarchive_config.h")
target_compile_definitions(kestrel_libarchive PUBLIC LIBARCHIVE_STATIC)
target_compile_options(kestrel_libarchive PRIVATE -w)
find_package(ZLIB REQUIRED)
target_link_libraries(kestrel_libarchive PUBLIC kestrel_liblzma ZLIB::ZLIB bcrypt)
