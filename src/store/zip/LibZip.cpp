// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/LibZip.h"

#include <dlfcn.h>

namespace store::zip {

std::optional<LibZip> loadLibZip(const char* file, QString* why) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = QString::fromLocal8Bit(dlerror());
        return std::nullopt;
    }
    LibZip f;
    bool complete = true;
#define WAKUMOKO_LIBZIP_RESOLVE(name)                                                              \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(handle, #name));                             \
    complete = complete && f.name;
    WAKUMOKO_LIBZIP_FUNCTIONS(WAKUMOKO_LIBZIP_RESOLVE)
#undef WAKUMOKO_LIBZIP_RESOLVE
    if (!complete) {
        dlclose(handle);
        *why = QStringLiteral("%1 lacks functions this program uses")
                   .arg(QString::fromLocal8Bit(file));
        return std::nullopt;
    }
    return f; // the library stays loaded for the rest of the program
}

const LibZip* libzip(QString* why) {
    // The name it is installed under for the version built against.
    static QString failure;
    static const std::optional<LibZip> loaded = loadLibZip("libzip.so.4", &failure);
    if (!loaded && why)
        *why = failure;
    return loaded ? &*loaded : nullptr;
}

} // namespace store::zip
