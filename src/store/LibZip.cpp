// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LibZip.h"

#include <dlfcn.h>

#include <mutex>

namespace store::zip {

namespace {

// The name the library is installed under for the version built against.
constexpr char kLibrary[] = "libzip.so.4";

struct Loaded {
    LibZip functions;
    bool complete = false;
    QString why;
};

Loaded load() {
    Loaded loaded;
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.why = QString::fromLocal8Bit(dlerror());
        return loaded;
    }
    LibZip& f = loaded.functions;
    bool complete = true;
#define WAKUMOKO_LIBZIP_RESOLVE(name)                                                              \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(handle, #name));                             \
    complete = complete && f.name;
    WAKUMOKO_LIBZIP_FUNCTIONS(WAKUMOKO_LIBZIP_RESOLVE)
#undef WAKUMOKO_LIBZIP_RESOLVE
    loaded.complete = complete;
    if (!complete)
        loaded.why = QStringLiteral("%1 lacks functions this program uses").arg(kLibrary);
    return loaded; // the handle stays open for the rest of the program
}

} // namespace

const LibZip* libzip(QString* why) {
    static const Loaded loaded = load();
    if (!loaded.complete && why)
        *why = loaded.why;
    return loaded.complete ? &loaded.functions : nullptr;
}

} // namespace store::zip
