#pragma once

#include "koArchiveExport.h"

#include <zip.h>

// The functions of libzip the system calls, taken from libzip when the first archive is opened or written
// instead of linking it: libzip needs OpenSSL's libcrypto, and a program that reads or writes no archive (every
// program up to its login window) then loads neither.
#define KO_ZIP_FUNCTIONS(F)                                                                                         \
    F(zip_close) F(zip_discard) F(zip_error_code_system) F(zip_error_code_zip) F(zip_error_fini) F(zip_error_init)  \
    F(zip_error_init_with_code) F(zip_error_set) F(zip_error_strerror) F(zip_error_to_data) F(zip_fclose)          \
    F(zip_file_add) F(zip_file_get_error) F(zip_file_get_external_attributes) F(zip_fopen) F(zip_fopen_index)      \
    F(zip_fread) F(zip_get_error) F(zip_get_name) F(zip_get_num_entries) F(zip_open) F(zip_open_from_source)       \
    F(zip_source_buffer) F(zip_source_buffer_create) F(zip_source_file) F(zip_source_free)                         \
    F(zip_source_function_create) F(zip_source_make_command_bitmap) F(zip_source_seek_compute_offset) F(zip_stat) \
    F(zip_stat_index) F(zip_stat_init)

struct koZipFunctions
{
#define KO_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    KO_ZIP_FUNCTIONS(KO_ZIP_MEMBER)
#undef KO_ZIP_MEMBER
};

// libzip's functions, loaded at the first call and kept for the process (libzip is never unloaded). Throws
// ZipArchiveError, with the loader's reason, when libzip cannot be loaded or lacks one of them.
KOARCHIVE_EXPORT const koZipFunctions &koZip();
