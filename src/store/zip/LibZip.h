// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

#include <zip.h>

// libzip, loaded the first time a workbook is opened rather than linked: it brings libcrypto and
// two compression libraries, which would otherwise be loaded and relocated before the first
// screen shows. The store calls libzip only through the functions here.
namespace store::zip {

#define WAKUMOKO_LIBZIP_FUNCTIONS(F)                                                               \
    F(zip_close)                                                                                   \
    F(zip_discard)                                                                                 \
    F(zip_error_fini)                                                                              \
    F(zip_error_init)                                                                              \
    F(zip_error_set)                                                                               \
    F(zip_error_strerror)                                                                          \
    F(zip_error_to_data)                                                                           \
    F(zip_fclose)                                                                                  \
    F(zip_file_add)                                                                                \
    F(zip_file_extra_field_get)                                                                    \
    F(zip_file_extra_field_set)                                                                    \
    F(zip_file_extra_fields_count)                                                                 \
    F(zip_file_get_comment)                                                                        \
    F(zip_file_get_external_attributes)                                                            \
    F(zip_file_set_comment)                                                                        \
    F(zip_file_set_external_attributes)                                                            \
    F(zip_file_strerror)                                                                           \
    F(zip_fopen_index)                                                                             \
    F(zip_fread)                                                                                   \
    F(zip_get_archive_comment)                                                                     \
    F(zip_get_name)                                                                                \
    F(zip_get_num_entries)                                                                         \
    F(zip_open_from_source)                                                                        \
    F(zip_set_archive_comment)                                                                     \
    F(zip_set_file_compression)                                                                    \
    F(zip_source_buffer)                                                                           \
    F(zip_source_buffer_create)                                                                    \
    F(zip_source_free)                                                                             \
    F(zip_source_function)                                                                         \
    F(zip_source_function_create)                                                                  \
    F(zip_source_keep)                                                                             \
    F(zip_source_make_command_bitmap)                                                              \
    F(zip_source_seek_compute_offset)                                                              \
    F(zip_source_stat)                                                                             \
    F(zip_source_zip)                                                                              \
    F(zip_stat_index)                                                                              \
    F(zip_stat_init)                                                                               \
    F(zip_strerror)

struct LibZip {
#define WAKUMOKO_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
    WAKUMOKO_LIBZIP_FUNCTIONS(WAKUMOKO_LIBZIP_POINTER)
#undef WAKUMOKO_LIBZIP_POINTER
};

// The library the store uses, loaded on the first call; null if it cannot be, with the reason
// in `why`.
const LibZip* libzip(QString* why = nullptr);

// Loads libzip from `file`: its functions, or nothing (and the reason in `why`) where the file
// cannot be loaded or lacks one of them.
std::optional<LibZip> loadLibZip(const char* file, QString* why);

} // namespace store::zip
