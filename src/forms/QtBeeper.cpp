// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtServices.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <alsa/asoundlib.h>
#include <canberra.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace forms {

namespace {
// The context opens a moment after start-up, when the first screen is up.
constexpr int kOpenDelayMs = 300;

// libcanberra's ALSA backend opens the sound device for every event it plays,
// and ALSA reports each failure (no sound card, no sound server) through its
// error handler, which by default writes lines to stderr. The game has
// nothing to say about it: the beep becomes the X bell.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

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
    EventSound() : thread_([this] { run(); }) {}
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

    // Waits until every event sound asked for has been played or handed to
    // the X bell.
    Path played() {
        open();
        std::unique_lock lock(mutex_);
        // A beep asked for just as the X bell took over is not played: on
        // the X bell, nothing is left to wait for.
        settled_.wait(lock, [this] {
            return path == Path::XBell || (path == Path::EventSound && pending_ == 0);
        });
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
        // Only this thread plays sounds, so the handler is set here, once,
        // before the first device is opened.
        snd_lib_error_set_handler(ignoreAlsaError);
        ca_context* context = openContext();
        lock.lock();
        path = context ? Path::EventSound : Path::XBell;
        settled_.notify_all();
        while (context) {
            wake_.wait(lock, [this] { return pending_ > 0 || stopping_; });
            if (stopping_)
                break;
            lock.unlock();
            const int result = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell",
                                               CA_PROP_EVENT_DESCRIPTION, "ビープ", nullptr);
            lock.lock();
            if (result == CA_SUCCESS || result == CA_ERROR_DISABLED) {
                --pending_; // DISABLED: the player turned event sounds off
                settled_.notify_all();
                continue;
            }
            // No sound device opened, the server went away, or the theme has no
            // bell: the X bell from now on.
            path = Path::XBell;
            for (int i = 0; i < pending_; ++i) // this beep and any waiting
                ringXBell();
            pending_ = 0;
            settled_.notify_all();
            break;
        }
        lock.unlock();
        if (context)
            ca_context_destroy(context);
    }

    static ca_context* openContext() {
        ca_context* context = nullptr;
        if (ca_context_create(&context) != CA_SUCCESS)
            return nullptr;
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "ワクモコ",
                                CA_PROP_APPLICATION_ID, WAKUMOKO_APP_ID,
                                CA_PROP_APPLICATION_ICON_NAME, WAKUMOKO_APP_ID, nullptr);
        if (ca_context_open(context) != CA_SUCCESS) {
            ca_context_destroy(context);
            return nullptr;
        }
        // Decoded once into the server, so that every beep after is quick.
        ca_context_cache(context, CA_PROP_EVENT_ID, "bell", nullptr);
        return context;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_; // the path is no longer Opening
    bool opening_ = false;
    bool stopping_ = false;
    int pending_ = 0;
    std::thread thread_;
};

QtBeeper::QtBeeper() : sound_(std::make_unique<EventSound>()) {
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

QtBeeper::Path QtBeeper::played() {
    return sound_->played();
}

} // namespace forms
