// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtServices.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <canberra.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace forms {

struct EventSoundLibrary {
    decltype(&ca_context_create) create;
    decltype(&ca_context_change_props) changeProps;
    decltype(&ca_context_open) open;
    decltype(&ca_context_cache) cache;
    decltype(&ca_context_play) play;
    decltype(&ca_context_destroy) destroy;
};

std::shared_ptr<const EventSoundLibrary> loadEventSoundLibrary(const char* file) {
    // Never unloaded: its sound server backends stay loaded with it.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    const auto find = [handle](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        return function != nullptr;
    };
    auto library = std::make_shared<EventSoundLibrary>();
    if (!find(library->create, "ca_context_create") ||
        !find(library->changeProps, "ca_context_change_props") ||
        !find(library->open, "ca_context_open") || !find(library->cache, "ca_context_cache") ||
        !find(library->play, "ca_context_play") || !find(library->destroy, "ca_context_destroy"))
        return nullptr;
    return library;
}

namespace {
// The context opens a moment after start-up, when the first screen is up.
constexpr int kOpenDelayMs = 300;

void ringXBell() {
    // From the sound thread too: the bell rings on the interface thread.
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}
} // namespace

// Plays the sound theme's "bell" on a thread of its own, so that a sound
// server that is slow to answer never holds up a click.
class QtBeeper::EventSound {
  public:
    explicit EventSound(const char* library) : library_(library), thread_([this] { run(); }) {}
    ~EventSound() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void open() {
        {
            std::lock_guard lock(mutex_);
            opening_ = true;
        }
        wake_.notify_one();
    }

    void play() {
        {
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        wake_.notify_one();
    }

    // Opens the context unless it is open, and waits until this thread knows
    // how beeps sound.
    Path opened() {
        open();
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return path != Path::Opening; });
        return path;
    }

    std::atomic<Path> path{Path::Opening};

  private:
    void run() {
        // Waking this thread must not take the processor from the interface
        // thread that woke it: batch threads do not preempt on wake-up.
        sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return opening_ || stopping_; });
        if (stopping_)
            return;
        lock.unlock();
        // Loaded here rather than linked: the library and the five it needs
        // would otherwise be loaded and relocated before the first screen.
        const std::shared_ptr<const EventSoundLibrary> ca = loadEventSoundLibrary(library_);
        ca_context* context = ca ? openContext(*ca) : nullptr;
        lock.lock();
        path = context ? Path::EventSound : Path::XBell;
        settled_.notify_all();
        while (context) {
            wake_.wait(lock, [this] { return pending_ > 0 || stopping_; });
            if (stopping_)
                break;
            --pending_;
            lock.unlock();
            const int result = ca->play(context, 0, CA_PROP_EVENT_ID, "bell",
                                        CA_PROP_EVENT_DESCRIPTION, "ビープ", nullptr);
            lock.lock();
            if (result == CA_SUCCESS || result == CA_ERROR_DISABLED)
                continue; // DISABLED: the player turned event sounds off
            // The server went away, or the theme has no bell: the X bell from now on.
            path = Path::XBell;
            for (int i = 0; i <= pending_; ++i) // this beep and any waiting
                ringXBell();
            pending_ = 0;
            break;
        }
        lock.unlock();
        if (context)
            ca->destroy(context);
    }

    static ca_context* openContext(const EventSoundLibrary& ca) {
        ca_context* context = nullptr;
        if (ca.create(&context) != CA_SUCCESS)
            return nullptr;
        ca.changeProps(context, CA_PROP_APPLICATION_NAME, "ワクモコ", CA_PROP_APPLICATION_ID,
                       WAKUMOKO_APP_ID, CA_PROP_APPLICATION_ICON_NAME, WAKUMOKO_APP_ID, nullptr);
        if (ca.open(context) != CA_SUCCESS) {
            ca.destroy(context);
            return nullptr;
        }
        // Decoded once into the server, so that every beep after is quick.
        ca.cache(context, CA_PROP_EVENT_ID, "bell", nullptr);
        return context;
    }

    const char* library_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_; // the path is no longer Opening
    bool opening_ = false;
    bool stopping_ = false;
    int pending_ = 0;
    std::thread thread_;
};

QtBeeper::QtBeeper(const char* library) : sound_(std::make_unique<EventSound>(library)) {
    QTimer::singleShot(kOpenDelayMs, &guard_, [this] { sound_->open(); });
}

QtBeeper::~QtBeeper() = default;

void QtBeeper::beep() {
    if (sound_->path == Path::EventSound) {
        sound_->play();
        return;
    }
    sound_->open(); // a click before the moment after start-up
    QApplication::beep();
}

QtBeeper::Path QtBeeper::path() const {
    return sound_->path;
}

void QtBeeper::openNow() {
    sound_->open();
}

QtBeeper::Path QtBeeper::opened() {
    return sound_->opened();
}

} // namespace forms
