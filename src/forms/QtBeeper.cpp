// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtServices.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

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
        ca_context* context = openContext();
        path = context ? Path::EventSound : Path::XBell;
        lock.lock();
        while (context) {
            wake_.wait(lock, [this] { return pending_ > 0 || stopping_; });
            if (stopping_)
                break;
            --pending_;
            lock.unlock();
            const int result = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell",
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

} // namespace forms
